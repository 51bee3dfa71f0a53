#pragma once

#include "client/FingerQuery.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TClientSocket;
class TReplyMemo;
class WindowTimer;

// Beside the plan editor: a plan as a reader sees it, in Tolvane's own reply
// view (its line rules, its notation for control characters, its links), as
// Debian's finger writes it, and as a plain terminal client prints it (the
// terminal mode's filter) on an 80-column terminal, long lines wrapped. It shows
// the text being typed, made into the bytes a save would write; "Finger it"
// shows instead what the running server sends for the saved file, fingered
// over loopback, until the text changes again.
class TPlanPreview : public QWidget, private FingerQueryHost
{
    Q_OBJECT

public:
    // serverPort: the port the window's server listens on, 0 while it is off.
    explicit TPlanPreview(std::function<uint16_t()> serverPort, QWidget *parent = nullptr);
    ~TPlanPreview() override;

    // The bytes a save would write; shown at once. The request "Finger it" sends is user.
    void showText(const QByteArray &bytes, const ShortText &user);
    // Fingers user at the running server over loopback (queued; nothing when it is off).
    void fingerSaved();

    // The reply font, for every view.
    void setViewFont(const QFont &font);
    // Views of two lines at least rather than three, for a small screen.
    void setCompact(bool compact);

    // Scrolls each view so that the line (from 0) of the text is at its top.
    void scrollToLine(int line);

    TReplyMemo *replyView() const { return m_reply; }
    QPlainTextEdit *fingerView() const { return m_fingerView; }
    QPlainTextEdit *terminalView() const { return m_terminal; }
    QLabel *caption() const { return m_caption; }
    QPushButton *fingerButton() const { return m_finger; }
    bool fingerRunning() const;

private:
    void startShowing();
    void append(const char *buffer, int count);
    void endShowing();
    void runFinger();
    void updateCaption();
    void showReaders();

    // FingerQueryHost
    ShortText queryHost() const override { return ShortText("127.0.0.1"); }
    ShortText queryUser() const override { return m_user; }
    bool fingerEnabled() const override { return m_fingerEnabled; }
    void setFingerEnabled(bool enabled) override;
    void clearReply() override { startShowing(); }
    void recordQuery() override { }
    void ShowReply(const char *buffer, int count) override;
    void queryFinished(FingerOutcome outcome, const ShortText &detail) override;

    std::function<uint16_t()> m_serverPort;
    QLabel *m_caption = nullptr;
    QPushButton *m_finger = nullptr;
    TReplyMemo *m_reply = nullptr;
    QPlainTextEdit *m_fingerView = nullptr;
    QPlainTextEdit *m_terminal = nullptr;
    // What the views show, as bytes (the reply view takes them as they come).
    QByteArray m_shownBytes;
    // For each line of the text, its first row in each view.
    QList<int> m_replyRows;
    QList<int> m_fingerRows;
    QList<int> m_terminalRows;
    int m_topLine = 0; // the line of the text at the top of the views
    ShortText m_user;
    bool m_fingerEnabled = true;
    bool m_showsFinger = false; // the views hold what the server sent
    uint16_t m_fingeredPort = 0;
    QPointer<TClientSocket> m_socket;
    std::unique_ptr<WindowTimer> m_timer;
    std::array<char, FingerQuery::ReplyBufferSize> m_buffer {};
    std::unique_ptr<FingerQuery> m_query;
};
