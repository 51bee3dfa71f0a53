#include "core/InitMode.h"

#include "core/Settings.h"
#include "platform/FileSystem.h"
#include "platform/SearchFile.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    UserMessages::printText(stream, text + u'\n');
}

// The five keys Setup saves, with their defaults, and the ones a user adds by
// hand as comments to uncomment.
QByteArray defaultSettingsText(const QByteArray &serverPath)
{
    // The server path goes in as raw bytes without escaping, so the caller has to rule out line
    // breaks first. The numbers come from the shared constants, so the written port and idle time
    // match what ServerSettings falls back to for a missing key.
    return "; Tolvane's settings, written with the defaults by tolvane --init.\n"
           "; Setup saves its changes here; see tolvane(1) for every key.\n"
           "[parameters]\n"
           "ServerPath="
        + serverPath
        + "\n"
          "fingerserver=0\n"
          "timeout="
        + QByteArray::number(Settings::DefaultTimeOutSeconds)
        + "\n"
          "fontname=Courier New\n"
          "fontsize="
        + QByteArray::number(Settings::DefaultFontSize)
        + "\n"
          "; serverport="
        + QByteArray::number(FingerServer::DefaultPort)
        + "\n"
          "; serveridle="
        + QByteArray::number(FingerServer::DefaultIdleSeconds)
        + "\n"
          "; serverpersource=0\n"
          "\n"
          "[pointers]\n"
          "; host0=localhost\n"
          "; user0=\n";
}

} // namespace

int runInitMode()
{
    const QString directory = userConfigDirectory();
    const QString path = directory + u'/' + Settings::FileName;
    const QByteArray serverPath = Settings::defaultServerPath().bytes();
    // A line break would end the value and start a key of its own.
    if (serverPath.contains('\n') || serverPath.contains('\r') || serverPath.contains('\0')) {
        print(stderr, QStringLiteral("tolvane: the default server directory holds a line break"));
        return 1;
    }
    if (!ForceDirectories(directory)) {
        print(stderr, QStringLiteral("tolvane: cannot create the directory ") + directory);
        return 1;
    }
    QString error;
    switch (CreateNewFile(path, defaultSettingsText(serverPath), error)) {
    case NewFileResult::Exists:
        print(stderr, QStringLiteral("tolvane: %1 exists already; it is left as it is").arg(path));
        return 1;
    case NewFileResult::Failed:
        print(stderr, QStringLiteral("tolvane: cannot write %1: %2").arg(path, error));
        return 1;
    case NewFileResult::Created:
        break;
    }
    print(stdout, QStringLiteral("Wrote the default settings to ") + path);
    // A file found earlier along the search path (the working directory's) stays the one used.
    const QString used = Settings::findFile();
    if (!used.isEmpty() && QFileInfo(used) != QFileInfo(path))
        print(
            stderr, QStringLiteral("tolvane: note: %1 is found first and stays in use").arg(used));
    return 0;
}

int runSettingsFileMode()
{
    const QString used = Settings::findFile();
    if (used.isEmpty()) {
        print(stderr, QStringLiteral("tolvane: no settings file found; tolvane --init writes one"));
        return 1;
    }
    print(stdout, used);
    return 0;
}
