#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The one visible notation of the characters that must not reach a reader as
// they are, shared by the reply area, the terminal mode and the server's log:
// control characters would steer a terminal or draw nothing, and the
// bidirectional and invisible format characters reorder or hide what the
// reader sees. All of it is plain ASCII that any font draws.

// True for the characters written in notation instead of themselves: C0 (the
// callers let a tab or a line feed through where it belongs), DEL, the C1
// controls U+0080 to U+009F, the line and paragraph separators U+2028 and
// U+2029, the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), and the zero-width and invisible format
// characters (U+200B to U+200D, U+2060 to U+2064, U+206A to U+206F, U+FEFF).
bool needsControlNotation(char32_t code);

// Appends the visible form of such a character: ^@ to ^_ for 0x00 to 0x1F, ^?
// for 0x7F, \x80 to \x9F for the C1 controls, <U+202E> (four or more
// upper-case hex digits) for every other one.
void appendControlNotation(char32_t code, QByteArray &out);

// Appends \xFF: the form of a byte that is no character (a stray byte of
// text that is otherwise UTF-8, say).
void appendByteNotation(unsigned char byte, QByteArray &out);

// text as one line of a reader's view: every character above written in its
// notation, and every byte that is no character of well-formed UTF-8 as \xFF;
// the rest as it is. The self-check's rows and the server window show
// requests and answers so.
QByteArray withControlNotation(QByteArrayView text);
