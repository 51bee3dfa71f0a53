#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Appends the visible form of a control character, the one notation of the
// reply area and the terminal mode: ^@ to ^_ for code 0x00 to 0x1F, ^? for
// 0x7F, \x80 to \x9F for the C1 controls. code is one of those.
void appendControlNotation(char32_t code, QByteArray &out);

// text with every C0 control, DEL and C1 control (a UTF-8 U+0080 to U+009F,
// or a lone byte 0x80 to 0x9F) in the notation above, the rest as it is: a
// request or a reply's line shown in one line of the server window or the
// self-check.
QByteArray withControlNotation(QByteArrayView text);
