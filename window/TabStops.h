#pragma once

class QPlainTextEdit;

// Plans and replies are laid out for terminals, whose tab stops are every
// eight character cells; Qt's default of 80 pixels puts the columns of a
// listing anywhere.
inline constexpr int TabStopCharacters = 8;

// Sets the edit's tab stops to eight of its font's spaces.
void setEightColumnTabStops(QPlainTextEdit *edit);

// The same, and again whenever the edit's font changes.
void keepEightColumnTabStops(QPlainTextEdit *edit);
