// The main window's Options button: runs the options dialog, then applies and
// saves what it holds, however the dialog was closed.
#include "window/Umain.h"

#include "core/ProgramState.h"
#include "core/Settings.h"
#include "platform/WindowTimer.h"
#include "window/CenterOnScreen.h"
#include "window/ReplyMemo.h"
#include "window/TextFont.h"
#include "window/Uoptions.h"

void TForm1::BOptionsClick()
{
    if (!FOptions)
        return;
    CenterOnScreen(FOptions);
    FOptions->exec();

    TProgramState &state = Program();
    EMemo->setFont(TextFont());
    Timer1->setInterval(state.TimeOutMs);
    // Restarted even when nothing changed; a cleared switch leaves it stopped.
    StopServer();
    if (state.FingerServerEnabled)
        StartServer();
    // The settings object is gone once the window has closed.
    if (SettingsFile)
        Settings::saveParameters(*SettingsFile, state.FingerServerEnabled, state.TimeOutMs,
            state.TextFontName, EMemo->font().pointSize(), state.ServerPath);
}
