#pragma once

#include "platform/ShortText.h"

#include <QFont>

#include <cstdint>

// The reply area's font from the settings' face name and size. A face that
// is not installed (Courier New on most Linux desktops) gives the system's
// fixed-pitch font at that size, so a missing face never turns the reply into
// a proportional font. The family of the result is the face actually drawn,
// so that a font dialog opened on it shows that face.
QFont ReplyFont(const ShortText &faceName, int16_t pointSize);

// The face name to keep in the settings after the font dialog confirmed
// chosen while inUse was drawn: the configured name stays unless another
// face was picked, so a fallback never overwrites what the user configured.
ShortText ReplyFontNameAfterChoice(
    const ShortText &configured, const QFont &inUse, const QFont &chosen);
