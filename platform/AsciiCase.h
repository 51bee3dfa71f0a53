#pragma once

#include <QByteArrayView>

// Protocol text and settings keys compare without regard to ASCII case; bytes
// outside A-Z and a-z (UTF-8 included) must match exactly, whatever the locale.
bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b);
