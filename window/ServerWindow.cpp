#include "window/ServerWindow.h"

#include "client/SelfCheck.h"
#include "core/OwnServerCheck.h"
#include "core/ProgramState.h"
#include "platform/ControlNotation.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/Umain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TServerWindow> g_serverWindow;

QString visible(QByteArrayView bytes)
{
    return QString::fromUtf8(withControlNotation(bytes));
}

QTableWidget *makeTable(QWidget *parent, const char *name, int rows, const QStringList &columns)
{
    auto *table = new QTableWidget(rows, int(columns.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem);
    }
    return table;
}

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
    setAttribute(Qt::WA_DeleteOnClose);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(RefreshMs);
    connect(
        m_refresh, &QTimer::timeout, this, [this] { UserMessages::guarded([&] { refresh(); }); });
    createControls();
    // What came before the window opened, as if it had been open all along.
    if (m_server) {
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
    // Wide enough for the nine counters' headings side by side.
    resize(860, 600);
}

TServerWindow::~TServerWindow()
{
    if (m_server)
        m_server->setObserver(nullptr);
}

void TServerWindow::createControls()
{
    auto *layout = new QVBoxLayout(this);
    Listening = new QLabel(this);
    Listening->setObjectName(QStringLiteral("Listening"));
    Listening->setTextFormat(Qt::PlainText);
    layout->addWidget(Listening);

    Slots = makeTable(this, "Slots", ConnectionTable::SlotCount,
        {tr("Peer"), tr("State"), tr("Age"), tr("Sent"), tr("Request")});
    Slots->setFixedHeight(Slots->horizontalHeader()->sizeHint().height()
        + ConnectionTable::SlotCount * Slots->verticalHeader()->defaultSectionSize()
        + 2 * Slots->frameWidth());
    layout->addWidget(Slots);

    Counters = makeTable(this, "Counters", 1,
        {tr("Plan"), tr("defaults.pln"), tr("No file"), tr("Busy"), tr("Idle limit"),
            tr("Per-source limit"), tr("Reset"), tr("Gave way"), tr("Waiting")});
    // Exactly the header and the one row.
    Counters->setFixedHeight(Counters->horizontalHeader()->sizeHint().height()
        + Counters->verticalHeader()->defaultSectionSize() + 2 * Counters->frameWidth());
    layout->addWidget(Counters);

    LogView = new QPlainTextEdit(this);
    LogView->setObjectName(QStringLiteral("LogView"));
    LogView->setReadOnly(true);
    LogView->setMaximumBlockCount(LogLines);
    LogView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(new QLabel(tr("Requests as they are logged:"), this));
    layout->addWidget(LogView, 2);

    BCheck = new QPushButton(tr("Check My Server"), this);
    BCheck->setObjectName(QStringLiteral("BCheck"));
    BCheck->setAutoDefault(false);
    layout->addWidget(BCheck, 0, Qt::AlignLeft);
    CheckView = new QPlainTextEdit(this);
    CheckView->setObjectName(QStringLiteral("CheckView"));
    CheckView->setReadOnly(true);
    CheckView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(CheckView, 1);
    // Never from inside the click: the check starts on the next turn of the loop.
    connect(BCheck, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { UserMessages::guarded([&] { CheckMyServer(); }); },
            Qt::QueuedConnection);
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

void TServerWindow::serverChanged()
{
    if (!m_refresh->isActive())
        m_refresh->start();
}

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
    showListening();
    showSlots();
    showCounters();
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
    for (int row = 0; row < int(views.size()); ++row) {
        const SlotView &view = views[size_t(row)];
        if (view.State == SlotState::Free) {
            for (int column = 0; column < Slots->columnCount(); ++column)
                setCell(Slots, row, column, column == 1 ? tr("free") : QString());
            continue;
        }
        QString peer = view.PeerAddress.toDisplayString();
        if (!view.PeerName.isEmpty() && !(view.PeerName == view.PeerAddress))
            peer += QStringLiteral(" (") + visible(view.PeerName.bytes()) + u')';
        QString state;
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
        QByteArray request = view.Request.bytes();
        if (request.endsWith("\r\n"))
            request.chop(2);
        setCell(Slots, row, 0, peer);
        setCell(Slots, row, 1, state);
        setCell(Slots, row, 2, tr("%1 s").arg(view.AgeMs / 1000));
        setCell(Slots, row, 3,
            view.PlanSize > 0 ? tr("%1 of %2").arg(view.BytesSent).arg(view.PlanSize) : QString());
        setCell(Slots, row, 4, visible(request));
    }
}

void TServerWindow::showCounters()
{
    const ServerCounters counters = m_server ? m_server->counters() : ServerCounters {};
    // The last is no count but the newcomers waiting outside the slots now.
    const std::array<qint64, 9> values {counters.PlanAnswers, counters.DefaultsAnswers,
        counters.NoFileAnswers, counters.BusyAnswers, counters.IdleEnded, counters.PerSourceRefused,
        counters.Resets, counters.GaveWay, m_server ? m_server->waitingCount() : 0};
    for (int column = 0; column < int(values.size()); ++column)
        setCell(Counters, 0, column, QString::number(values[size_t(column)]));
}

void TServerWindow::showLoggedRequests()
{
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
    return tr("%1  %2  \"%3\"  %4")
        .arg(QDateTime::fromMSecsSinceEpoch(request.WhenMs).toString(QStringLiteral("HH:mm:ss")),
            visible(request.Peer.bytes()), visible(request.Request.bytes()), outcome);
}

bool TServerWindow::checkRunning() const
{
    return m_check && m_check->running();
}

void TServerWindow::CheckMyServer()
{
    if (checkRunning() || !m_server)
        return;
    CheckView->clear();
    const ShortText listening = m_server->listeningAddress();
    const uint16_t port = listening.isEmpty() ? m_server->FingerPort : m_server->listeningPort();
    const SelfCheckPlan plan
        = OwnServerCheck::planFor(listening.isEmpty() ? m_server->ServerAddress : listening, port,
            Program().ServerPath, std::max(Program().TimeOutMs, 1000));
    m_check = new SelfCheck(plan, this);
    BCheck->setEnabled(false);
    m_check->start([this](const SelfCheckRow &row) { CheckView->appendPlainText(row.line()); },
        [this](int status) {
            CheckView->appendPlainText(status == SelfCheck::Passed ? tr("Nothing failed.")
                    : status == SelfCheck::ProbeFailed             ? tr("A probe failed.")
                                                                   : tr("Nothing answers."));
            BCheck->setEnabled(true);
            if (m_check)
                m_check->deleteLater();
        });
}

bool serverWindowAvailable()
{
    return Form1 && Form1->Server && Form1->Server->listeningPort() != 0;
}

void openServerWindow()
{
    if (!Form1 || !Form1->Server)
        return;
    if (!g_serverWindow) {
        g_serverWindow = new TServerWindow(Form1->Server, Form1);
        // Placed as the program's other windows are: within the screen, centred.
        FitOnScreen(g_serverWindow);
        CenterOnScreen(g_serverWindow);
    }
    g_serverWindow->show();
    g_serverWindow->raise();
    g_serverWindow->activateWindow();
}

void addServerWindowShortcut(QWidget *window)
{
    auto *action = new QAction(window);
    action->setObjectName(QStringLiteral("ServerWindowAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window, [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { UserMessages::guarded(openServerWindow); },
            Qt::QueuedConnection);
    });
}
