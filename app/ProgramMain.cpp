#include "app/ProgramMain.h"

#include "app/CommandLine.h"
#include "app/MessageBoxes.h"
#include "app/ProgramMainInit.h"
#include "app/ProgramMainQuery.h"
#include "app/ProgramMainServe.h"
#include "app/ProgramState.h"
#include "app/Screenshots.h"
#include "app/Umain.h"
#include "app/Uoptions.h"
#include "platform/UserMessages.h"
#include "resources/ResourcePaths.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {

QList<QByteArray> argumentsOf(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    QApplication::setWindowIcon(QIcon(ResourcePaths::programIcon()));
}

// The options dialog FOptions is created here, hidden, once the main window
// exists; it lives until the program ends (the window owns it).
void CreateOptionsDialog(TForm1 &window)
{
    FOptions = new TFOptions(&window);
}

int runWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    setUpApplication();
    installMessageBoxSinks();
    // Qt has taken its own options (-platform, -style ...) out of argv by now.
    const CommandLine line = CommandLine::parse(argumentsOf(argc, argv));

    TForm1 window;
    Form1 = &window;
    // A failing start-up step (the sockets library, say) is shown like any
    // other uncaught failure, and the window stays open.
    UserMessages::guarded([&] { window.FormCreate(line.positional); });
    if (!window.isVisible())
        window.show();
    CreateOptionsDialog(window);
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}

int runScreenshots(int argc, char **argv, const QString &directory)
{
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    setUpApplication();
    return renderScreenshots(directory);
}

} // namespace

int runProgram(int argc, char **argv)
{
    const CommandLine line = CommandLine::parse(argumentsOf(argc, argv));
    switch (line.mode) {
    case CommandLine::Mode::Help:
        print(stdout, CommandLine::usage());
        return 0;
    case CommandLine::Mode::Version:
        print(stdout, QStringLiteral("tolvane 1.2\n"));
        return 0;
    case CommandLine::Mode::Error:
        print(stderr, QStringLiteral("tolvane: ") + line.error + u'\n' + CommandLine::usage());
        return 2;
    case CommandLine::Mode::RenderScreenshots:
        return runScreenshots(argc, argv, line.directory);
    case CommandLine::Mode::Query:
        return runQueryMode(argc, argv, line);
    case CommandLine::Mode::Serve:
        return runServeMode(argc, argv);
    case CommandLine::Mode::Init:
        return runInitMode();
    case CommandLine::Mode::SettingsFile:
        return runSettingsFileMode();
    case CommandLine::Mode::Window:
        break;
    }
    return runWindow(argc, argv);
}
