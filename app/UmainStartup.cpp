/*
 * Takes the main window from constructed to ready for use. FormCreate creates the sockets, reads
 * the settings, prepares the server directory and log, sets up the window and server, and runs a
 * query from the command line last. The steps hand values on through Program() and SettingsFile,
 * so their order matters.
 */
#include "app/Umain.h"

#include "app/CenterOnScreen.h"
#include "app/ProgramState.h"
#include "app/QueryHistory.h"
#include "app/ReplyFont.h"
#include "app/ReplyMemo.h"
#include "app/Settings.h"
#include "client/FingerAddress.h"
#include "client/FingerQuery.h"
#include "platform/FileSystem.h"
#include "platform/SearchFile.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"

#include <QComboBox>
#include <QFile>

void TForm1::FormCreate(const QList<QByteArray> &arguments)
{
    TProgramState &state = Program();
    CreateClientSocket();
    CreateServerSocket();
    state.FingerPort = 79;
    InitConnectionTable();

    // Has to precede the steps below: it creates the SettingsFile they dereference and sets the
    // ServerPath and LogPath that the directory and log steps use.
    readStartSettings();
    prepareServerDirectory();
    openLog();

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

void TForm1::readStartSettings()
{
    TProgramState &state = Program();
    state.SettingsFileName = SearchFile(QStringLiteral("tolvane.ini"));
    // A missing file only brings a warning; the settings object is still made, because FormCreate
    // reads from it later.
    if (state.SettingsFileName.isEmpty())
        UserMessages::ShowMessage(QStringLiteral("Warning: Ini file not found."));
    SettingsFile = std::make_unique<TIniFile>(state.SettingsFileName);
    state.ServerPath = Settings::readServerPath(*SettingsFile);
    state.FingerServerEnabled = Settings::readFingerServer(*SettingsFile);
    // A log path cut at 255 bytes would name another file: it stays empty then.
    state.LogPath = ConnectionLog::pathIn(state.ServerPath);
}

void TForm1::prepareServerDirectory()
{
    const ShortText &serverPath = Program().ServerPath;
    if (!ForceDirectories(QFile::decodeName(serverPath.bytes())))
        UserMessages::ShowMessage(ShortText("Unable to create directory ") + serverPath);
}

void TForm1::openLog()
{
    TProgramState &state = Program();
    // The empty path is tested first, so open is not tried with it. Either failure is reported and
    // start-up goes on.
    if (state.LogPath.isEmpty() || !state.LogFile.open(state.LogPath))
        UserMessages::ShowMessage(QStringLiteral("I can not write the log file!"));
}

void TForm1::applyReplyFont()
{
    TProgramState &state = Program();
    EMemo->setFont(ReplyFont(state.TextFontName, state.TextFontSize));
    // Read back from the widget, so the state holds the font as EMemo resolved it, not merely as
    // requested.
    state.TextFont = EMemo->font();
}

void TForm1::runCommandLineQuery(const QList<QByteArray> &arguments)
{
    // Exactly one argument makes a query; none or several are passed over without a message.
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
    // The port has to be in place before BFingerClick starts the query.
    if (Query())
        Query()->setPortFor(parsed.address.host, parsed.address.port);
    BFingerClick();
}
