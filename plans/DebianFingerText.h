#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What Debian's finger (package "finger", /usr/bin/finger) writes for the
// bytes of a reply, as watched on the real program: a carriage return, with
// or without its high bit, ends a line, and a line feed right after it adds
// nothing; a line feed (0x0A or 0x8A) ends a line; the tab passes; the
// printable bytes 0x20 to 0x7E and 0xA0 to 0xFE pass unchanged (so UTF-8's
// lead bytes do, and its continuation bytes below 0xA0 do not); every other
// byte is written ^X (0x00 to 0x1F, with ^? for 0x7F), or M-^X for the same
// with the high bit (0x80 to 0x9F, M-^? for 0xFF). The locale and whether the
// output is a terminal change nothing (a terminal's driver then makes each
// LF a CR LF). Blocks may split a reply anywhere.
class DebianFingerText
{
public:
    QByteArray feed(QByteArrayView bytes);

private:
    bool m_afterCr = false;
};
