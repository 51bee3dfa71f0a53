// The main window's query side: the Finger button, the query's view of the
// boxes and the reply area, and the reply area's gestures.
#include "window/Umain.h"

#include "client/FingerAddress.h"
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "window/QueryHistory.h"
#include "window/ReplyMemo.h"
#include "window/WatchController.h"
#include "window/WatchedPlansLauncher.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

void TForm1::BFingerClick()
{
    if (m_query)
        m_query->BFingerClick();
}

ShortText TForm1::queryHost() const
{
    return QueryHistory::boxText(CBHost);
}

ShortText TForm1::queryUser() const
{
    return QueryHistory::boxText(CBUser);
}

bool TForm1::fingerEnabled() const
{
    return BFinger->isEnabled();
}

void TForm1::setFingerEnabled(bool enabled)
{
    BFinger->setEnabled(enabled);
    // Finger is disabled exactly while a query runs.
    EMemo->setQueryRunning(!enabled);
}

void TForm1::queryFinished(FingerOutcome outcome, const ShortText &detail)
{
    EMemo->announceEnd(outcome, detail);
}

void TForm1::clearReply()
{
    EMemo->startReply(CBUser->currentText() + u'@' + CBHost->currentText());
}

void TForm1::RecordQuery()
{
    QueryHistory::record(CBHost, CBUser, CBMemo);
}

void TForm1::ShowReply(const char *buffer, int count)
{
    EMemo->appendReply(buffer, count);
}

void TForm1::showNote(const ShortText &text)
{
    EMemo->lines().appendNote(text);
}

// A gesture comes from inside a menu's action or a key handler; its query
// starts once that handler has returned, since the host-name look-up waits in
// an event loop of its own, which may free the menu still choosing.
void TForm1::connectReplyActions()
{
    connect(
        EMemo, &TReplyMemo::nameChosen, this,
        [this](const QString &name) { UserMessages::guarded([&] { FingerReplyName(name); }); },
        Qt::QueuedConnection);
    connect(
        EMemo, &TReplyMemo::fingerLinkChosen, this,
        [this](
            const QString &address) { UserMessages::guarded([&] { FingerReplyLink(address); }); },
        Qt::QueuedConnection);
    StopAction = new QAction(this);
    StopAction->setObjectName(QStringLiteral("StopAction"));
    StopAction->setShortcut(Qt::Key_Escape);
    StopAction->setShortcutContext(Qt::WindowShortcut);
    addAction(StopAction);
    connect(StopAction, &QAction::triggered, this,
        [this] { UserMessages::guarded([&] { StopQuery(); }); });

    WatchList = new TWatchController(
        this, [this] { return m_query && m_query->running(); }, [] { return Program().TimeOutMs; });
    WatchedPlans = new WatchedPlansLauncher(*WatchList, this, WatchList);
    connect(
        EMemo, &TReplyMemo::watchChosen, this,
        [this] { UserMessages::guarded([&] { WatchShownPlan(); }); }, Qt::QueuedConnection);
    WatchedPlansAction = new QAction(this);
    WatchedPlansAction->setObjectName(QStringLiteral("WatchedPlansAction"));
    WatchedPlansAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    WatchedPlansAction->setShortcutContext(Qt::WindowShortcut);
    addAction(WatchedPlansAction);
    connect(
        WatchedPlansAction, &QAction::triggered, WatchList,
        [this] { UserMessages::guarded([&] { WatchedPlans->showWindow(); }); },
        Qt::QueuedConnection);
}

// The boxes are filled as if the user had typed the query, so that it is
// recorded by the history rules like any other.
void TForm1::fingerPinned(const ShortText &host, const ShortText &user, uint16_t port)
{
    // While a query runs, Finger is disabled: so are these gestures.
    if (!m_query || !BFinger->isEnabled())
        return;
    QueryHistory::setBoxText(CBHost, host);
    QueryHistory::setBoxText(CBUser, user);
    m_query->pinNextPort(port);
    BFingerClick();
}

void TForm1::FingerReplyName(const QString &name)
{
    // Before the first query there is no host to ask.
    if (!m_query || m_query->lastHost().isEmpty())
        return;
    fingerPinned(m_query->lastHost(), ShortText::fromString(name), m_query->lastPort());
}

void TForm1::FingerReplyLink(const QString &address)
{
    fingerAddress(address.toUtf8());
}

void TForm1::fingerAddress(const QByteArray &address)
{
    // user@host is split at its first "@"; a finger:// address may also name a port.
    const FingerAddressParse parsed = ParseFingerAddress(address);
    if (!parsed.ok) {
        UserMessages::ShowMessage(parsed.error);
        return;
    }
    // The host box names the address's port where the host alone would ask
    // another, so that Finger pressed again, or the query picked later from
    // the history, asks the same server; a host typed later without it asks port 79.
    const FingerAddress &link = parsed.address;
    const bool portNamed = m_query && m_query->port() != link.port;
    fingerPinned(portNamed ? JoinHostPort(link.host, link.port) : link.host, link.user, link.port);
}

void TForm1::StopQuery()
{
    if (m_query)
        m_query->Stop();
}

// The address of the reply shown: the user it sent, the host and the port it
// asked, in the form --watch takes.
void TForm1::WatchShownPlan()
{
    if (!m_query || m_query->lastHost().isEmpty())
        return;
    const HostPortParse target = SplitHostPort(m_query->lastHost());
    if (!target.ok)
        return;
    const uint16_t port = m_query->lastPort();
    const ShortText host
        = port == FingerQuery::DefaultPort ? target.host : JoinHostPort(target.host, port);
    // A query that never connected sent no user: the one in the box is the
    // plan it asked for.
    const QByteArray user = m_query->lastUser().isEmpty() ? CBUser->currentText().toUtf8()
                                                          : m_query->lastUser().bytes();
    WatchList->watch(user + '@' + host.bytes());
}
