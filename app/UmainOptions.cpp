// The main window's Options button: runs the options dialog, then applies and
// saves what it holds, however the dialog was closed.
#include "app/Umain.h"

#include "app/CenterOnScreen.h"
#include "app/ProgramState.h"
#include "app/ReplyMemo.h"
#include "app/Settings.h"
#include "app/TextFont.h"
#include "app/Uoptions.h"
#include "platform/WindowTimer.h"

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
