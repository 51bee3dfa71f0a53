#include "core/QueryMode.h"

#include "client/FingerAddress.h"
#include "client/TerminalQuery.h"
#include "core/CommandLine.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "platform/ProcessStart.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

int32_t settingsTimeOutMs()
{
    const TIniFile file(Settings::findFile());
    return Settings::readTimeOutMs(file);
}

int runQueryMode(int argc, char **argv, const CommandLine &line)
{
    QCoreApplication application(argc, argv);

    const FingerAddressParse parsed = ParseFingerAddress(line.query);
    if (!parsed.ok) {
        UserMessages::ShowMessage(parsed.error);
        return TerminalExit::Failed;
    }
    if (ProcessStart::standardOutputWasClosed()) {
        // Nowhere to put the reply: no query is run for nothing.
        UserMessages::ShowMessage(QStringLiteral("The reply could not be written: ")
            + QString::fromLocal8Bit(std::strerror(EBADF)));
        return TerminalExit::NotWritten;
    }
    const int32_t timeOutMs
        = line.timeoutSeconds ? *line.timeoutSeconds * 1000 : settingsTimeOutMs();
    TerminalOptions options;
    options.raw = line.raw;
    options.family = line.family;
    return runTerminalQuery(parsed.address, timeOutMs, stdout, options);
}
