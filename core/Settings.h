#pragma once

#include "core/TIniFile.h"

#include <cstdint>

// The keys of the settings file and the rules that turn their values into the
// program's settings.
namespace Settings {

inline constexpr const char *Parameters = "parameters";
inline constexpr const char *Pointers = "pointers";

// The settings file's name, found along the search path (SearchFile).
inline constexpr QLatin1StringView FileName("tolvane.ini");
// The settings file in use: the first one the search path finds, or empty.
QString findFile();

inline constexpr int DefaultTimeOutSeconds = 5;
inline constexpr int16_t DefaultFontSize = 8;
inline constexpr qsizetype FontNameLength = 31;

ShortText defaultServerPath();
ShortText readServerPath(const TIniFile &file);
bool readFingerServer(const TIniFile &file);
// The time-out in milliseconds. 0 turns it off; a negative number of seconds
// gives the default; values too large for a timer are held at the largest.
int32_t readTimeOutMs(const TIniFile &file);
ShortText readFontName(const TIniFile &file);
// The low 16 bits of the stored value; a size that is not positive gives the default.
int16_t readFontSize(const TIniFile &file);

// Writes the five keys of section "parameters" in their order; the first
// write that fails ends it and shows "I can not save the changes" once.
// Returns whether all five were written.
bool saveParameters(TIniFile &file, bool fingerServerEnabled, int32_t timeOutMs,
    const ShortText &fontName, int fontSize, const ShortText &serverPath);

} // namespace Settings
