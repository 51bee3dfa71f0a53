/*
 * Shows a plan the way its readers would see it, in a reply view and in a plain terminal view. The
 * bytes come either from the editor through showText or from a loopback query started by
 * fingerSaved, which reports back through ShowReply and queryFinished. Both sources share append,
 * which feeds the two views, and endShowing, which completes them. startShowing has to come before
 * the first append, because it creates the terminal filter. The caption tells which source is on
 * show.
 */
#include "window/PlanPreview.h"

#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "window/ReplyMemo.h"
#include "window/TextFont.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

constexpr int LoopbackTimeOutMs = 5000;

} // namespace

// Builds only the widgets. The query, its socket and its timer wait for the first runFinger.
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
    m_terminal = new QPlainTextEdit(this);
    m_terminal->setObjectName(QStringLiteral("PreviewTerminal"));
    m_terminal->setReadOnly(true);
    m_terminal->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_terminal->setFont(TextFont());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_finger, 0, Qt::AlignLeft);
    auto *replyLabel = new QLabel(tr("In Tolvane's reply &view:"), this);
    replyLabel->setBuddy(m_reply);
    // Not "Reply", the main window's name for its own reply area.
    m_reply->setAccessibleName(tr("In Tolvane's reply view"));
    m_terminal->setAccessibleName(tr("In a plain terminal client"));
    layout->addWidget(replyLabel);
    // With the terminal view's stretch of 2, the height is shared about 3 to 2: 500 pixels for
    // both give some 300 and 200.
    layout->addWidget(m_reply, 3);
    auto *terminalLabel = new QLabel(tr("In a plain &terminal client:"), this);
    terminalLabel->setBuddy(m_terminal);
    layout->addWidget(terminalLabel);
    layout->addWidget(m_terminal, 2);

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
    m_terminal->setFont(font);
}

bool TPlanPreview::fingerRunning() const
{
    return m_query && m_query->running();
}

void TPlanPreview::startShowing()
{
    m_reply->startReply(QString::fromUtf8(m_user.bytes()) + QStringLiteral(".txt"));
    // A new filter for each showing, so no state of the previous text carries over into this one.
    m_filter.emplace(TerminalFilter::Encoding::Utf8);
    m_terminalBytes.clear();
}

void TPlanPreview::append(const char *buffer, int count)
{
    m_reply->appendReply(buffer, count);
    m_terminalBytes += m_filter->feed(QByteArrayView(buffer, count));
}

// The terminal view shows the filter's bytes as a UTF-8 terminal draws them.
void TPlanPreview::endShowing()
{
    m_terminalBytes += m_filter->finish();
    m_reply->refresh();
    // Decoded in one go from the collected bytes, so a character split between two blocks still
    // comes out whole.
    m_terminal->setPlainText(QStringDecoder(QStringDecoder::Utf8).decode(m_terminalBytes));
    updateCaption();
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
