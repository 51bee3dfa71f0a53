/*
 * Shows the state of a running FingerServer and, on request, checks it with a SelfCheck. While
 * shown, the window is the server's observer: serverChanged and requestLogged draw nothing
 * themselves but start a one-shot timer, whose timeout runs refresh. That reads address, slots and
 * counters from the server again, while logged requests wait in m_pendingLog until they are
 * written to the view. The server pointer may be null, so it is tested before use. The check runs
 * beside all this and reports row by row through callbacks.
 */
#include "window/ServerWindow.h"

#include "client/SelfCheck.h"
#include "core/OwnServerCheck.h"
#include "core/ProgramState.h"
#include "platform/ControlNotation.h"
#include "platform/ListenQueueCounters.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "window/RequestRateChart.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The control notation is applied to the raw bytes, before they are decoded as UTF-8, so what a
// peer sent reaches the cells and the log in that form.
QString visible(QByteArrayView bytes)
{
    return QString::fromUtf8(withControlNotation(bytes));
}

// Builds a read-only table that neither scrolls nor selects. With the scroll bars off, the caller
// has to give it a height that holds all its rows.
QTableWidget *makeTable(QWidget *parent, const char *name, int rows, const QStringList &columns)
{
    auto *table = new QTableWidget(rows, int(columns.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    // Tab leaves the table; the arrow keys move within it.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QTableWidget has no item in a cell until one is set, and item() then returns null. Filling
    // every cell here lets setCell and the caption loop use the result untested.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem);
    }
    return table;
}

// Leaves a cell alone when its text is already right. Row and column must lie within the table,
// since the item is used without a null test.
void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    QTableWidgetItem *item = table->item(row, column);
    if (item->text() != text)
        item->setText(text);
}

} // namespace

TServerWindow::TServerWindow(FingerServer *server, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_server(server)
    , m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("ServerWindow"));
    setWindowTitle(tr("Finger server"));
    // Closing destroys the window and does not merely hide it, so a pointer to it does not outlive
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // One shot per batch of changes: serverChanged starts it, and it stays quiet while the server
    // is idle.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(RefreshMs);
    connect(
        m_refresh, &QTimer::timeout, this, [this] { UserMessages::guarded([&] { refresh(); }); });
    createControls();
    // What came before the window opened, as if it had been open all along.
    if (m_server) {
        // These only join the queue here; the refresh in the first showEvent writes them to the
        // view.
        for (const LoggedRequest &request : m_server->recentRequests())
            m_pendingLog.append(request);
    }
    // As the other windows of their own close: never from inside the key's handler.
    auto *closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("CloseServerWindowAction"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, &QWidget::close, Qt::QueuedConnection);
    resize(720, 720);
}

// The server must not keep a pointer to a destroyed observer. hideEvent can not be relied on for
// this: once this destructor has run, a hide done by QWidget's destructor no longer reaches the
// override.
TServerWindow::~TServerWindow()
{
    if (m_server)
        m_server->setObserver(nullptr);
}

void TServerWindow::createControls()
{
    // Everything scrolls when the screen is smaller than the window at its
    // least, as at twice the scale on a small screen: nothing is cut.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    // Adds a caption at the current end of the layout, so each call has to come just before its
    // widget is added. The buddy receives the focus when the caption's mnemonic is pressed.
    const auto label = [&](const QString &text, QWidget *buddy) {
        auto *caption = new QLabel(text, content);
        caption->setBuddy(buddy);
        layout->addWidget(caption);
        return caption;
    };

    Listening = new QLabel(content);
    Listening->setObjectName(QStringLiteral("Listening"));
    Listening->setTextFormat(Qt::PlainText);
    Listening->setWordWrap(true);
    layout->addWidget(Listening);

    // showSlots fills these columns by number, 0 for the peer to 4 for the request; a change of
    // order has to be made in both places.
    Slots = makeTable(content, "Slots", ConnectionTable::SlotCount,
        {tr("Peer"), tr("State"), tr("Age"), tr("Sent"), tr("Request")});
    Slots->setAccessibleName(tr("Slots"));
    // Header, rows and both frame edges: with a header of 25, rows of 30 and a frame of 1, n slots
    // need 25 + 30n + 2 pixels. Less would put rows out of sight, as this table has no vertical
    // scroll bar.
    Slots->setFixedHeight(Slots->horizontalHeader()->sizeHint().height()
        + ConnectionTable::SlotCount * Slots->verticalHeader()->defaultSectionSize()
        + 2 * Slots->frameWidth());
    label(tr("&Slots:"), Slots);
    layout->addWidget(Slots);

    RequestRate = new TRequestRateChart(content);
    label(tr("Requests per minute over the last hour:"), RequestRate);
    layout->addWidget(RequestRate);

    Counters = makeTable(content, "Counters", CounterRows,
        {tr("Counter"), tr("Since the start"), tr("Last %1 minutes").arg(RecentMinutes)});
    Counters->setAccessibleName(tr("Counters"));
    // The figures' headings whole, whatever their language and scale; the
    // captions take the rest.
    Counters->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all sections, which would otherwise overwrite this column's mode.
    Counters->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The position in this list is the row number, so the order has to agree with the row
    // constants showCounters and showKernelCounters use, and there must be at least CounterRows
    // captions.
    const QStringList captions {tr("Answered with a plan"), tr("Answered with defaults.pln"),
        tr("No file"), tr("Busy"), tr("Listen queue overflows (kernel, this network namespace)"),
        tr("Listen queue drops (kernel, this network namespace)"), tr("Idle limit"),
        tr("Per-source limit"), tr("Reset"), tr("Peer faults (resets, closes by clients)"),
        tr("Gave way to a waiting newcomer"), tr("Waiting for a slot now")};
    for (int row = 0; row < CounterRows; ++row)
        Counters->item(row, 0)->setText(captions[row]);
    // Columns sized to their contents do not shrink with the window, so unlike the slots this
    // table may need to scroll sideways.
    Counters->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Exactly the header and the rows.
    Counters->setFixedHeight(Counters->horizontalHeader()->sizeHint().height()
        + CounterRows * Counters->verticalHeader()->defaultSectionSize()
        + 2 * Counters->frameWidth());
    label(tr("C&ounters:"), Counters);
    layout->addWidget(Counters);

    LogView = new QPlainTextEdit(content);
    LogView->setObjectName(QStringLiteral("LogView"));
    LogView->setAccessibleName(tr("Requests as they are logged"));
    LogView->setReadOnly(true);
    // Beyond this number of lines the view drops the oldest from the top by itself.
    LogView->setMaximumBlockCount(LogLines);
    LogView->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogView->setMinimumHeight(LogView->fontMetrics().lineSpacing() * 6);
    label(tr("Requests as they are &logged:"), LogView);
    // Stretch 2 against 1 for the check results: when there is room above their minimum heights,
    // 300 pixels for the two are split into 200 and 100.
    layout->addWidget(LogView, 2);

    BCheck = new QPushButton(tr("Check &My Server"), content);
    BCheck->setObjectName(QStringLiteral("BCheck"));
    BCheck->setAutoDefault(false);
    layout->addWidget(BCheck, 0, Qt::AlignLeft);
    CheckView = new QPlainTextEdit(content);
    CheckView->setObjectName(QStringLiteral("CheckView"));
    CheckView->setAccessibleName(tr("Results of Check My Server"));
    CheckView->setReadOnly(true);
    CheckView->setLineWrapMode(QPlainTextEdit::NoWrap);
    CheckView->setMinimumHeight(CheckView->fontMetrics().lineSpacing() * 6);
    label(tr("Check &results:"), CheckView);
    layout->addWidget(CheckView, 1);
    // Never from inside the click or the key: the check starts on the next turn of the loop.
    const auto queueCheck = [this] {
        QMetaObject::invokeMethod(
            this, [this] { UserMessages::guarded([&] { CheckMyServer(); }); },
            Qt::QueuedConnection);
    };
    connect(BCheck, &QPushButton::clicked, this, queueCheck);
    auto *checkAction = new QAction(this);
    checkAction->setObjectName(QStringLiteral("CheckMyServerAction"));
    checkAction->setShortcut(CheckShortcut);
    checkAction->setShortcutContext(Qt::WindowShortcut);
    addAction(checkAction);
    // The shortcut bypasses the button, so it tests the button's state itself and does nothing
    // while a check has it disabled.
    connect(checkAction, &QAction::triggered, this, [this, queueCheck] {
        if (BCheck->isEnabled())
            queueCheck();
    });
}

void TServerWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Watched only while shown: a hidden view costs the server nothing.
    if (m_server)
        m_server->setObserver(this);
    // Back from being minimised, or shown for the first time.
    refresh();
}

// A spontaneous hide comes from the window system, as when minimising; the window then stays the
// observer. Any other hide detaches it and drops a refresh already due, which showEvent makes up
// for.
void TServerWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimised, it goes on collecting the lines it shows when it comes back.
    if (event->spontaneous())
        return;
    if (m_server)
        m_server->setObserver(nullptr);
    m_refresh->stop();
}

// A timer already running is not restarted. If it were, changes arriving faster than the interval
// would push the timeout back each time, and a busy server would never be drawn.
void TServerWindow::serverChanged()
{
    if (!m_refresh->isActive())
        m_refresh->start();
}

// The queue is bounded because refresh does not empty it while the window is minimised. If
// LogLines were 3, a queue of a, b, c would become b, c, d when d arrives; the view could not show
// more anyway.
void TServerWindow::requestLogged(const LoggedRequest &request)
{
    if (m_pendingLog.size() >= LogLines)
        m_pendingLog.removeFirst();
    m_pendingLog.append(request);
    serverChanged();
}

void TServerWindow::refresh()
{
    // Minimised, nothing is drawn: the view catches up when it comes back.
    if (isMinimized())
        return;
    // These first three read the server's present state instead of being told what changed, so
    // many changes merged into one timeout lose nothing.
    showListening();
    showSlots();
    showCounters();
    showKernelCounters();
    showLoggedRequests();
}

void TServerWindow::showListening()
{
    if (!m_server) {
        Listening->setText(tr("The server is down: the program is closing."));
        return;
    }
    const ShortText address = m_server->listeningAddress();
    if (address.isEmpty()) {
        // A recorded start failure takes precedence; without one, the switch in Setup decides
        // between the two general reasons.
        const QString reason = !m_server->startFailure().isEmpty()
            ? m_server->startFailure().toDisplayString()
            : Program().FingerServerEnabled ? tr("it is not listening")
                                            : tr("it is switched off in Setup");
        Listening->setText(tr("The server is down: %1").arg(reason));
        return;
    }
    const QString where = address == "::" ? tr("every IPv4 and IPv6 address (::)")
        : address == "0.0.0.0"            ? tr("every IPv4 address (0.0.0.0)")
                                          : address.toDisplayString();
    Listening->setText(tr("Listening on %1, port %2").arg(where).arg(m_server->listeningPort()));
}

void TServerWindow::showSlots()
{
    const auto views
        = m_server ? m_server->slotViews() : std::array<SlotView, ConnectionTable::SlotCount> {};
    // A slot's row is its index in the array, so a connection does not move when others end.
    for (int row = 0; row < int(views.size()); ++row) {
        const SlotView &view = views[size_t(row)];
        if (view.State == SlotState::Free) {
            // Every column is written, so nothing of the connection that last held the slot
            // remains.
            for (int column = 0; column < Slots->columnCount(); ++column)
                setCell(Slots, row, column, column == 1 ? tr("free") : QString());
            continue;
        }
        QString peer = view.PeerAddress.toDisplayString();
        // The name is added in brackets only when there is one and it differs from the address, so
        // that the same text is not shown twice.
        if (!view.PeerName.isEmpty() && !(view.PeerName == view.PeerAddress))
            peer += QStringLiteral(" (") + visible(view.PeerName.bytes()) + u')';
        QString state;
        // Free was dealt with above and is listed only for completeness. There is no default: a
        // state added later needs its own case, or its cell stays empty.
        switch (view.State) {
        case SlotState::ReadingRequest:
            state = tr("reading request");
            break;
        case SlotState::WaitingForName:
            state = tr("waiting for name");
            break;
        case SlotState::Sending:
            state = tr("sending");
            break;
        case SlotState::Closing:
        case SlotState::Free:
            state = tr("closing");
            break;
        }
        // The line end is cut before the control notation is applied, or it would be shown as part
        // of the request: smith followed by CR LF appears as smith. Only one CR LF is removed, and
        // a request still without it is shown whole.
        QByteArray request = view.Request.bytes();
        if (request.endsWith("\r\n"))
            request.chop(2);
        setCell(Slots, row, 0, peer);
        setCell(Slots, row, 1, state);
        setCell(Slots, row, 2, tr("%1 s").arg(view.AgeMs / 1000));
        // With no plan size there is no total to measure against, and the cell stays empty.
        setCell(Slots, row, 3,
            view.PlanSize > 0 ? tr("%1 of %2").arg(view.BytesSent).arg(view.PlanSize) : QString());
        setCell(Slots, row, 4, visible(request));
    }
}

void TServerWindow::showCounters()
{
    const ServerCounters counters = m_server ? m_server->counters() : ServerCounters {};
    // The last is no count but the newcomers waiting outside the slots now.
    const std::array<std::pair<int, qint64>, 10> values {{{PlanRow, counters.PlanAnswers},
        {DefaultsRow, counters.DefaultsAnswers}, {NoFileRow, counters.NoFileAnswers},
        {BusyRow, counters.BusyAnswers}, {IdleRow, counters.IdleEnded},
        {PerSourceRow, counters.PerSourceRefused}, {ResetRow, counters.Resets},
        {PeerFaultsRow, counters.PeerFaults}, {GaveWayRow, counters.GaveWay},
        {WaitingRow, m_server ? qint64(m_server->waitingCount()) : 0}}};
    // The row travels with its value, so the order of the pairs above does not matter. The two
    // listen queue rows are absent here because showKernelCounters fills them.
    for (const auto &[row, value] : values)
        setCell(Counters, row, 1, QString::number(value));
    if (!m_server)
        return;
    // The recent figures are taken by the server's own clock, not the wall clock, and one reading
    // serves all three calls so that they end at the same moment. Only the busy and per-source
    // rows have a recent figure.
    const qint64 now = m_server->clockMs();
    const RecentCounts &recent = m_server->recentCounts();
    setCell(Counters, BusyRow, 2,
        QString::number(recent.inLastMinutes(RecentCounts::Kind::Busy, RecentMinutes, now)));
    setCell(Counters, PerSourceRow, 2,
        QString::number(recent.inLastMinutes(RecentCounts::Kind::Refused, RecentMinutes, now)));
    RequestRate->setPerMinute(recent.answeredPerMinute(now));
}

void TServerWindow::showKernelCounters()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At most one read a second; a negative time means none yet. The last test covers a wall clock
    // set back: after a read at 10000, 10400 is skipped and 11000 reads, but so does 4000, which
    // would otherwise wait until the clock had caught up.
    if (m_kernelReadMs >= 0 && now - m_kernelReadMs < 1000 && now >= m_kernelReadMs)
        return;
    // Noted before the read, so a failed one is not retried within the second either.
    m_kernelReadMs = now;
    // Since the namespace came up, for all its listening sockets: said in the caption.
    const std::optional<ListenQueueCounters> kernel = ListenQueueCounters::read();
    // A failed read shows as unknown, since a 0 would claim that nothing had overflowed.
    setCell(Counters, ListenOverflowsRow, 1,
        kernel ? QString::number(kernel->overflows) : tr("unknown"));
    setCell(Counters, ListenDropsRow, 1, kernel ? QString::number(kernel->drops) : tr("unknown"));
}

void TServerWindow::showLoggedRequests()
{
    // Appending an empty text would still add a blank line to the log.
    if (m_pendingLog.isEmpty())
        return;
    // One append for all of them: the view lays itself out once.
    QStringList lines;
    lines.reserve(m_pendingLog.size());
    for (const LoggedRequest &request : std::as_const(m_pendingLog))
        lines.append(logLine(request));
    // As many as the view keeps replace it whole, instead of pushing out its
    // lines one by one.
    if (m_pendingLog.size() >= LogLines)
        LogView->setPlainText(lines.join(u'\n'));
    else
        LogView->appendPlainText(lines.join(u'\n'));
    m_pendingLog.clear();
}

QString TServerWindow::logLine(const LoggedRequest &request) const
{
    QString outcome;
    switch (request.Outcome) {
    case RequestOutcome::Plan:
        outcome = tr("answered with a plan");
        break;
    case RequestOutcome::Defaults:
        outcome = tr("answered with defaults.pln");
        break;
    case RequestOutcome::NoFile:
        outcome = tr("no file");
        break;
    }
    // All four texts go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would take a %2 sent in a request for a marker and put the wrong text there.
    return tr("%1  %2  \"%3\"  %4")
        .arg(QDateTime::fromMSecsSinceEpoch(request.WhenMs).toString(QStringLiteral("HH:mm:ss")),
            visible(request.Peer.bytes()), visible(request.Request.bytes()), outcome);
}

// Formats one probe's result, again with a single arg() call, so that percent signs in the row's
// text stay as they are.
QString TServerWindow::checkLine(const SelfCheckRow &row)
{
    QString verdict;
    switch (row.verdict) {
    case SelfCheckRow::Verdict::Pass:
        verdict = tr("PASS");
        break;
    case SelfCheckRow::Verdict::Warn:
        verdict = tr("WARN");
        break;
    case SelfCheckRow::Verdict::Fail:
        verdict = tr("FAIL");
        break;
    case SelfCheckRow::Verdict::Note:
        verdict = tr("NOTE");
        break;
    }
    // The probe's name and its level are the same in every language.
    return tr("%1  %2 [%3]: %4").arg(verdict, row.name, row.levelText(), row.text);
}

bool TServerWindow::checkRunning() const
{
    return m_check && m_check->running();
}

void TServerWindow::CheckMyServer()
{
    // Two clicks can both be queued before the first check disables the button; the second call
    // ends here.
    if (checkRunning() || !m_server)
        return;
    CheckView->clear();
    const ShortText listening = m_server->listeningAddress();
    // A listening server is checked at the address and port it really has. Otherwise the
    // configured ones are tried, so the check can still run and report on a server that is down.
    const uint16_t port = listening.isEmpty() ? m_server->FingerPort : m_server->listeningPort();
    // The time limit handed on is at least a second: a setting of 200 becomes 1000, while 5000
    // stays.
    const SelfCheckPlan plan
        = OwnServerCheck::planFor(listening.isEmpty() ? m_server->ServerAddress : listening, port,
            Program().ServerPath, std::max(Program().TimeOutMs, 1000));
    // As a child of the window the check is destroyed with it, which matters because both
    // callbacks below capture this.
    m_check = new SelfCheck(plan, this);
    // Disabled before the start, so that the end callback is the last to set the button's state
    // however soon it comes.
    BCheck->setEnabled(false);
    m_check->start([this](const SelfCheckRow &row) { CheckView->appendPlainText(checkLine(row)); },
        [this](int status) {
            CheckView->appendPlainText(status == SelfCheck::Passed ? tr("Nothing failed.")
                    : status == SelfCheck::ProbeFailed             ? tr("A probe failed.")
                                                                   : tr("Nothing answers."));
            BCheck->setEnabled(true);
            // Deleted later and not at once, because this callback is called by the check, whose
            // own code may still be on the stack.
            if (m_check)
                m_check->deleteLater();
        });
}
