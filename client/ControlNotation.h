#pragma once

#include <QByteArray>

// Appends the visible form of a control character, the one notation of the
// reply area and the terminal mode: ^@ to ^_ for code 0x00 to 0x1F, ^? for
// 0x7F, \x80 to \x9F for the C1 controls. code is one of those.
void appendControlNotation(char32_t code, QByteArray &out);
