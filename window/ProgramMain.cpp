#include "window/ProgramMain.h"

#include "core/CommandLine.h"
#include "core/ProgramModes.h"
#include "core/WatchMode.h"
#include "platform/UserMessages.h"
#include "resources/ResourcePaths.h"
#include "window/KeyboardShortcutsWindow.h"
#include "window/MessageBoxes.h"
#include "window/PlanEditorLauncher.h"
#include "window/PlatformSelection.h"
#include "window/Translations.h"
#include "window/Umain.h"
#include "window/Uoptions.h"
#include "window/WindowAccessibility.h"

#include "core/CommandLine.h"
#include "core/WatchMode.h"
#include "window/DesktopNotification.h"

#include <QApplication>
#include <QIcon>

namespace {

void setUpApplication()
{
    QApplication::setWindowIcon(QIcon(ResourcePaths::programIcon()));
    // Wayland compositors find the desktop entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));
    installTranslations();
    installWindowAccessibility();
}

// The options dialog FOptions is created here, hidden, once the main window
// exists; it lives until the program ends (the window owns it).
void CreateOptionsDialog(TForm1 &window)
{
    FOptions = new TFOptions(&window);
    FOptions->setServerWindows(window.ServerWindows);
    installPlanEditor(window, *FOptions);
}

int runWindow(int argc, char **argv)
{
    const PlatformSelection platform(argc, argv);
    if (!platform.found()) {
        platform.reportNothingUsable();
        return 1;
    }
    QApplication application(argc, argv);
    platform.restoreEnvironment();
    setUpApplication();
    installMessageBoxSinks();
    // Qt has taken its own options (-platform, -style ...) out of argv by now.
    const CommandLine line = CommandLine::parse(CommandLine::argumentsOf(argc, argv));

    TForm1 window;
    Form1 = &window;
    TKeyboardShortcuts::installOn(&window);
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

int startWindow(int argc, char **argv, const CommandLine &line)
{
    // A round without a window whose changes go to the desktop's notifications.
    if (line.mode == CommandLine::Mode::Changes)
        return runWatchMode(argc, argv, line, [] { return std::make_unique<DesktopNotifier>(); });
    return runWindow(argc, argv);
}

int startWatch(int argc, char **argv, const CommandLine &line)
{
    return runWatchMode(argc, argv, line);
}

} // namespace

int runProgram(int argc, char **argv)
{
    return runProgramModes(argc, argv, startWindow, startWatch);
}
