#include "core/ProgramModes.h"

#include "TolvaneVersion.h"
#include "core/CommandLine.h"
#include "core/InitMode.h"
#include "core/LintMode.h"
#include "core/QueryMode.h"
#include "core/SelfCheckMode.h"
#include "core/ServeMode.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>

#include <cstdio>

int runProgramModes(int argc, char **argv, TWindowStart startWindow, TModeStart startWatch)
{
    // Once, before any mode makes its application object: every mode, the
    // window too, finds its folders and tells its version by these names.
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    const CommandLine line = CommandLine::parse(CommandLine::argumentsOf(argc, argv));
    switch (line.mode) {
    case CommandLine::Mode::Help:
        UserMessages::printText(stdout, CommandLine::usage());
        return 0;
    case CommandLine::Mode::Version:
        UserMessages::printText(stdout, QStringLiteral("tolvane " TOLVANE_VERSION "\n"));
        return 0;
    case CommandLine::Mode::Error:
        // The one line stays in sight; the whole help is a command away.
        UserMessages::printText(stderr,
            QStringLiteral("tolvane: ") + line.error
                + QStringLiteral("\nTry 'tolvane --help' for more information.\n"));
        return 2;
    case CommandLine::Mode::Query:
        return runQueryMode(argc, argv, line);
    case CommandLine::Mode::SelfCheck:
        return runSelfCheckMode(argc, argv, line);
    case CommandLine::Mode::Changes:
        // The desktop's notifications are the window program's to send.
        if (line.notify)
            return startWindow(argc, argv, line);
        return startWatch(argc, argv, line);
    case CommandLine::Mode::Watch:
    case CommandLine::Mode::Unwatch:
    case CommandLine::Mode::Watched:
    case CommandLine::Mode::ExportWatched:
    case CommandLine::Mode::ImportWatched:
        return startWatch(argc, argv, line);
    case CommandLine::Mode::Serve:
        return runServeMode(argc, argv);
    case CommandLine::Mode::Init:
        return runInitMode();
    case CommandLine::Mode::SettingsFile:
        return runSettingsFileMode();
    case CommandLine::Mode::LintPlan:
        return runLintMode(line);
    case CommandLine::Mode::Window:
        break;
    }
    return startWindow(argc, argv, line);
}
