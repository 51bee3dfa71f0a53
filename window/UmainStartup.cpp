/*
 * Brings the main window up in a fixed order and then runs a query given on the command line. The
 * sockets and connection table come first, then the settings file, whose values the font, timer
 * and history boxes need. StartServer reads both FingerPort and SettingsFile, so it follows them.
 */
#include "window/Umain.h"

#include "client/FingerAddress.h"
#include "client/FingerQuery.h"
#include "core/ProgramState.h"
#include "core/Settings.h"
#include "core/StartupSteps.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "window/CenterOnScreen.h"
#include "window/QueryHistory.h"
#include "window/ReplyFont.h"
#include "window/ReplyMemo.h"
#include "window/TextFont.h"

#include <QComboBox>

void TForm1::FormCreate(const QList<QByteArray> &arguments)
{
    TProgramState &state = Program();
    CreateClientSocket();
    CreateServerSocket();
    state.FingerPort = 79;
    InitConnectionTable();

    SettingsFile = std::make_unique<TIniFile>(StartupSteps::run(state));

    state.TimeOutMs = Settings::readTimeOutMs(*SettingsFile);
    state.TextFontName = Settings::readFontName(*SettingsFile);
    state.TextFontSize = Settings::readFontSize(*SettingsFile);
    QueryHistory::load(*SettingsFile, CBHost, CBUser, CBMemo);
    applyReplyFont();
    CenterOnScreen(this);
    Timer1->setInterval(state.TimeOutMs);
    if (state.FingerServerEnabled)
        StartServer();
    show();
    runCommandLineQuery(arguments);
}

void TForm1::applyReplyFont()
{
    TProgramState &state = Program();
    EMemo->setFont(ReplyFont(state.TextFontName, state.TextFontSize));
    // The font is read back from EMemo, so the options dialog starts from what the reply area
    // holds.
    TextFont() = EMemo->font();
}

// Anything but exactly one argument leaves the window idle. An address that does not parse is
// reported and the boxes stay untouched.
void TForm1::runCommandLineQuery(const QList<QByteArray> &arguments)
{
    if (arguments.size() != 1)
        return;
    // user@host is split at its first "@"; a finger:// address may also name a port.
    const FingerAddressParse parsed = ParseFingerAddress(arguments.front());
    if (!parsed.ok) {
        UserMessages::ShowMessage(parsed.error);
        return;
    }
    QueryHistory::setBoxText(CBHost, parsed.address.host);
    QueryHistory::setBoxText(CBUser, parsed.address.user);
    // The port is handed over before BFingerClick starts the query.
    if (Query())
        Query()->setPortFor(parsed.address.host, parsed.address.port);
    BFingerClick();
}
