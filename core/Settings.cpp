/*
 * Finds the settings file and turns its raw values into usable ones: a missing or unusable value
 * is replaced by a default as it is read, so callers need no checks of their own. Saving goes the
 * other way, key by key, and turns a failed write into a message and a false result.
 */
#include "core/Settings.h"

#include "platform/SearchFile.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QFile>

#include <limits>

namespace Settings {

QString findFile()
{
    return SearchFile(FileName);
}

ShortText defaultServerPath()
{
    return ShortText(QFile::encodeName(defaultServerDirectory()));
}

ShortText readServerPath(const TIniFile &file)
{
    // An empty value is no directory: it would serve (and log) from "/".
    const ShortText path = file.ReadString(Parameters, "serverpath", defaultServerPath());
    // The default passed to ReadString covers a missing key; this covers a key that is there with
    // nothing after it.
    return path.isEmpty() ? defaultServerPath() : path;
}

bool readFingerServer(const TIniFile &file)
{
    return file.ReadBool(Parameters, "fingerserver", false);
}

int32_t readTimeOutMs(const TIniFile &file)
{
    // The largest whole number of seconds whose milliseconds still fit 32 bits: 2147483, which
    // gives 2147483000. Holding the value there before the multiplication keeps it from
    // overflowing.
    constexpr int32_t largestSeconds = std::numeric_limits<int32_t>::max() / 1000;
    const int32_t seconds = file.ReadInteger(Parameters, "timeout", DefaultTimeOutSeconds);
    if (seconds < 0)
        return DefaultTimeOutSeconds * 1000;
    return qMin(seconds, largestSeconds) * 1000;
}

ShortText readFontName(const TIniFile &file)
{
    return file.ReadString(Parameters, "fontname", ShortText("Courier New")).cutTo(FontNameLength);
}

int16_t readFontSize(const TIniFile &file)
{
    const auto size = int16_t(file.ReadInteger(Parameters, "fontsize", DefaultFontSize));
    return size > 0 ? size : DefaultFontSize;
}

bool saveParameters(TIniFile &file, bool fingerServerEnabled, int32_t timeOutMs,
    const ShortText &fontName, int fontSize, const ShortText &serverPath)
{
    // Each write goes to the file at once, so the keys written before a failure keep their new
    // values.
    try {
        file.WriteBool(Parameters, "fingerserver", fingerServerEnabled);
        // Stored in whole seconds: 5000 ms is written as 5, and 1500 ms as 1.
        file.WriteInteger(Parameters, "timeout", timeOutMs / 1000);
        file.WriteString(Parameters, "fontname", fontName);
        file.WriteInteger(Parameters, "fontsize", fontSize);
        file.WriteString(Parameters, "ServerPath", serverPath);
    } catch (const EIniFileError &) {
        UserMessages::ShowMessage(
            QCoreApplication::translate("Settings", "I can not save the changes"));
        return false;
    }
    return true;
}

} // namespace Settings
