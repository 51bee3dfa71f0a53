#include "window/PlanPreview.h"

#include "client/ReplyView.h"
#include "client/TerminalFilter.h"
#include "plans/DebianFingerText.h"
#include "plans/PlanLint.h"
#include "plans/TerminalScreen.h"
#include "platform/ShortText.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "window/ReplyMemo.h"
#include "window/TabStops.h"
#include "window/TextFont.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

constexpr int LoopbackTimeOutMs = 5000;
// The end of a terminal row that the next row goes on from.
constexpr char16_t WrapMark = 0x21A9;

QPlainTextEdit *readerView(const QString &accessibleName, QWidget *parent)
{
    auto *view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(TextFont());
    view->setAccessibleName(accessibleName);
    keepEightColumnTabStops(view);
    return view;
}

// The lines of bytes, each with its line feed (the last one without).
QList<QByteArrayView> linesOf(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            lines.append(bytes.sliced(start));
            return lines;
        }
        lines.append(bytes.sliced(start, end + 1 - start));
        start = end + 1;
    }
}

// The reply view's row of each line: a line takes a row for each 255 bytes.
QList<int> replyRows(const QList<QByteArrayView> &lines)
{
    QList<int> rows;
    int row = 0;
    for (const QByteArrayView line : lines) {
        rows.append(row);
        const qsizetype length = line.endsWith('\n') ? line.size() - 1 : line.size();
        row += int(qMax<qsizetype>(1, (length + ShortText::MaxLength - 1) / ShortText::MaxLength));
    }
    return rows;
}

} // namespace

TPlanPreview::TPlanPreview(std::function<uint16_t()> serverPort, QWidget *parent)
    : QWidget(parent)
    , m_serverPort(std::move(serverPort))
{
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("PreviewCaption"));
    m_caption->setWordWrap(true);
    m_finger = new QPushButton(tr("&Finger it"), this);
    m_finger->setObjectName(QStringLiteral("FingerIt"));
    m_finger->setAutoDefault(false);
    m_finger->setToolTip(tr("Shows what the running server sends for the saved plan"));
    m_reply = new TReplyMemo(this);
    m_reply->setObjectName(QStringLiteral("PreviewReply"));
    m_reply->setFont(TextFont());
    // Ctrl+S in the editor's window saves the plan; the reply's own Save is in its menu.
    m_reply->SaveAction->setShortcut(QKeySequence());
    m_fingerView = readerView(tr("In Debian's finger"), this);
    m_fingerView->setObjectName(QStringLiteral("PreviewFinger"));
    m_terminal = readerView(tr("In a plain terminal client of 80 columns"), this);
    m_terminal->setObjectName(QStringLiteral("PreviewTerminal"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_finger, 0, Qt::AlignLeft);
    auto *replyLabel = new QLabel(tr("In Tolvane's reply &view:"), this);
    replyLabel->setBuddy(m_reply);
    // Not "Reply", the main window's name for its own reply area.
    m_reply->setAccessibleName(tr("In Tolvane's reply view"));
    layout->addWidget(replyLabel);
    layout->addWidget(m_reply, 1);
    auto *fingerLabel = new QLabel(tr("In Debian's fin&ger:"), this);
    fingerLabel->setBuddy(m_fingerView);
    layout->addWidget(fingerLabel);
    layout->addWidget(m_fingerView, 1);
    auto *terminalLabel = new QLabel(tr("In a plain &terminal client, 80 columns:"), this);
    terminalLabel->setBuddy(m_terminal);
    layout->addWidget(terminalLabel);
    layout->addWidget(m_terminal, 1);
    setCompact(false);

    connect(m_finger, &QPushButton::clicked, this, [this] { fingerSaved(); });
    updateCaption();
}

TPlanPreview::~TPlanPreview()
{
    // The query goes before the socket and the timer it uses.
    m_query.reset();
    // The socket is also a child of this widget. Deleting it here removes it from the child list,
    // so QWidget's destructor does not delete it again; before the first query it is null and
    // nothing happens.
    delete m_socket.data();
}

void TPlanPreview::setViewFont(const QFont &font)
{
    m_reply->setFont(font);
    m_fingerView->setFont(font);
    m_terminal->setFont(font);
}

void TPlanPreview::setCompact(bool compact)
{
    // Small panes rather than a window too large for its screen.
    for (QPlainTextEdit *view : {static_cast<QPlainTextEdit *>(m_reply), m_fingerView, m_terminal})
        view->setMinimumHeight(view->fontMetrics().height() * (compact ? 2 : 3));
}

void TPlanPreview::scrollToLine(int line)
{
    m_topLine = line;
    const auto scroll = [line](QPlainTextEdit *view, const QList<int> &rows) {
        if (!rows.isEmpty())
            view->verticalScrollBar()->setValue(rows[qBound(0, line, int(rows.size()) - 1)]);
    };
    scroll(m_reply, m_replyRows);
    scroll(m_fingerView, m_fingerRows);
    scroll(m_terminal, m_terminalRows);
}

bool TPlanPreview::fingerRunning() const
{
    return m_query && m_query->running();
}

void TPlanPreview::startShowing()
{
    m_reply->startReply(QString::fromUtf8(m_user.bytes()) + QStringLiteral(".txt"));
    m_shownBytes.clear();
}

void TPlanPreview::append(const char *buffer, int count)
{
    m_reply->appendReply(buffer, count);
    // What the server sends is bounded as a plan the editor reads is.
    const qsizetype room = PlanLint::MaxReadBytes - m_shownBytes.size();
    m_shownBytes.append(buffer, qBound<qsizetype>(0, qsizetype(count), room));
}

void TPlanPreview::endShowing()
{
    m_reply->refresh();
    showReaders();
    // The reply view follows the end of what arrives; the preview follows the text.
    scrollToLine(m_topLine);
    updateCaption();
}

// Debian's finger and the terminal, made from the whole text line by line,
// so that each view knows where each line of the text begins.
void TPlanPreview::showReaders()
{
    const QList<QByteArrayView> lines = linesOf(m_shownBytes);
    m_replyRows = replyRows(lines);
    DebianFingerText finger;
    QByteArray fingerBytes;
    m_fingerRows.clear();
    int fingerRow = 0;
    for (const QByteArrayView line : lines) {
        m_fingerRows.append(fingerRow);
        const QByteArray out = finger.feed(line);
        fingerRow += int(out.count('\n'));
        fingerBytes += out;
    }
    // Debian's finger passes each byte of 0xA0 and above: a UTF-8 terminal
    // draws what they make, a stray byte as the replacement character.
    m_fingerView->setPlainText(QStringDecoder(QStringDecoder::Utf8).decode(fingerBytes));

    TerminalFilter filter(TerminalFilter::Encoding::Utf8);
    const QByteArray filtered = filter.feed(m_shownBytes) + filter.finish();
    const TerminalScreen screen
        = TerminalScreen::draw(QStringDecoder(QStringDecoder::Utf8).decode(filtered));
    QString drawn;
    for (qsizetype row = 0; row < screen.rows.size(); ++row) {
        if (row > 0)
            drawn += u'\n';
        drawn += screen.rows[row];
        if (screen.wrapped[row])
            drawn += QChar(WrapMark);
    }
    m_terminal->setPlainText(drawn);
    m_terminalRows = screen.firstRowOfLine;
}

void TPlanPreview::showText(const QByteArray &bytes, const ShortText &user)
{
    m_user = user;
    // A running query is stopped first, or its later blocks would land among the typed text.
    if (fingerRunning())
        m_query->Stop();
    m_showsFinger = false;
    startShowing();
    // In the blocks a read takes, so that the 200-line rule falls as it would.
    for (qsizetype at = 0; at < bytes.size(); at += FingerQuery::ReplyBufferSize)
        append(bytes.constData() + at,
            int(qMin<qsizetype>(FingerQuery::ReplyBufferSize, bytes.size() - at)));
    endShowing();
}

void TPlanPreview::fingerSaved()
{
    // The call is dropped if the preview is destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(
        this, [this] { UserMessages::guarded([&] { runFinger(); }); }, Qt::QueuedConnection);
}

void TPlanPreview::runFinger()
{
    const uint16_t port = m_serverPort ? m_serverPort() : 0;
    // Checked here as well as by the button's state, since the server may have gone off, or a
    // query begun, between the click and this queued call.
    if (port == 0 || fingerRunning()) {
        updateCaption();
        return;
    }
    if (!m_query) {
        m_socket = new TClientSocket(this);
        m_timer = std::make_unique<WindowTimer>();
        m_timer->setInterval(LoopbackTimeOutMs);
        FingerQueryHost &host = *this;
        m_query = std::make_unique<FingerQuery>(host, m_socket.data(), m_timer.get(), m_buffer);
        m_query->bindEvents();
    }
    m_query->setPort(port);
    // Kept for the caption, which goes on naming this port if the server later changes it or
    // stops.
    m_fingeredPort = port;
    m_showsFinger = true;
    m_query->BFingerClick();
}

void TPlanPreview::setFingerEnabled(bool enabled)
{
    m_fingerEnabled = enabled;
    updateCaption();
}

void TPlanPreview::ShowReply(const char *buffer, int count)
{
    append(buffer, count);
    // The reply view grows with each block, while the terminal view waits for endShowing.
    m_reply->refresh();
}

void TPlanPreview::queryFinished(FingerOutcome outcome, const ShortText &detail)
{
    Q_UNUSED(detail);
    // A failed query still shows what had arrived. After a stop the views are left alone, as
    // showText is about to refill them.
    if (outcome != FingerOutcome::Stopped)
        endShowing();
}

void TPlanPreview::updateCaption()
{
    const uint16_t port = m_serverPort ? m_serverPort() : 0;
    m_finger->setEnabled(port != 0 && !fingerRunning());
    if (m_showsFinger) {
        m_caption->setText(
            tr("The saved plan as the running server sent it over loopback (port %1).")
                .arg(m_fingeredPort));
    } else if (port != 0) {
        m_caption->setText(tr("The text as typed, not saved, by the reply view's line rules. "
                              "Finger it shows the saved plan as the running server sends it."));
    } else {
        m_caption->setText(tr("The server is off: the preview is made from the text as typed, "
                              "not fingered."));
    }
}
