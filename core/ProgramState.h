#pragma once

#include "platform/ShortText.h"
#include "server/ConnectionLog.h"

#include <QString>

#include <cstdint>

// The state the whole program shares for its run. The start-up steps set it
// up; afterwards only the options dialog changes the settings in it. The
// reply font, which needs the window's libraries, is TextFont().
struct TProgramState
{
    // Full path of the settings file found at start; empty when none was found.
    QString SettingsFileName;
    ShortText ServerPath;
    bool FingerServerEnabled = false;
    // Milliseconds; 0 turns the query time-out off. Held in 32 bits so that a
    // hand-edited time-out of 33 seconds or more keeps its meaning.
    int32_t TimeOutMs = 5000;
    // The face name the settings hold: kept when it is not installed and the
    // reply area draws the fixed-pitch fallback, until another face is picked.
    ShortText TextFontName;
    int16_t TextFontSize = 8;
    uint16_t FingerPort = 79;
    ShortText LogPath;
    ConnectionLog LogFile;
};

TProgramState &Program();
