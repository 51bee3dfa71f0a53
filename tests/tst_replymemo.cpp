/*
 * Shows a real TReplyMemo, fills it with a short reply and checks what the user gets from it:
 * column positions, mouse cursor, tooltip, messages and accessible description. A reply goes in
 * through startReply, appendReply and refresh, in that order, before positions in the document are
 * measured. Mouse and help events go to the viewport, in its coordinates. The URL opener and the
 * message sink are shared by the whole program, so cleanup clears both after each test.
 */
#include "platform/UserMessages.h"
#include "window/ReplyFont.h"
#include "window/ReplyMemo.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QUrl>

// The reply area as a terminal user expects it: tab stops every eight
// character cells of the reply font, whatever the font; and as a newcomer
// finds it: what a link does, that a query runs, how a query ended.
class TestReplyMemo : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void tabStopsAreEightCharacters_data();
    void tabStopsAreEightCharacters();
    void handOnlyWithControl();
    void linkTooltipSaysControlClick();
    void failedHandOffIsShownAfterTheClick();
    void busyWhileQueryRuns();
    void endIsAnnounced_data();
    void endIsAnnounced();

private:
    // A shown reply area holding one line with a web link; the link's middle.
    QPoint showLinkReply(TReplyMemo &memo);
};

namespace {

// The x of the first character of text in the reply area, from its line's start.
qreal columnX(TReplyMemo &memo, const QString &text)
{
    // A search without a match gives a null cursor whose selection start is -1. The -1 returned
    // for it is far from column 40, so the comparison in the caller fails.
    const int position = memo.document()->find(text).selectionStart();
    if (position < 0)
        return -1;
    QTextCursor cursor(memo.document());
    cursor.setPosition(position);
    const qreal x = memo.cursorRect(cursor).left();
    // cursorRect counts from the viewport's edge. Taking off the x of the line's start removes the
    // document margin and any horizontal scrolling.
    cursor.movePosition(QTextCursor::StartOfBlock);
    return x - memo.cursorRect(cursor).left();
}

} // namespace

void TestReplyMemo::tabStopsAreEightCharacters_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("the default size") << 10;
    QTest::newRow("a larger font chosen later") << 16;
}

// Debian's fingerd pads "Login:" and "Directory:" to fixed widths and then
// tabs to column 40, where a terminal shows both "Name:" and "Shell:".
void TestReplyMemo::tabStopsAreEightCharacters()
{
    QFETCH(int, pointSize);
    TReplyMemo memo;
    memo.setFont(ReplyFont(ShortText("monospace"), 10));
    memo.resize(800, 200);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    // The font is set a second time after the window is shown: in the row with 16 points the tab
    // stops have to follow the change, not keep the width they had at 10.
    memo.setFont(ReplyFont(ShortText("monospace"), int16_t(pointSize)));
    // The first line has 22 characters before its tabs, which lead to columns 24, 32 and 40. The
    // second has 36, so one tab reaches 40.
    const QByteArray reply = "Login: ann            \t\t\tName: Ann Example\r\n"
                             "Directory: /home/ann                \tShell: /bin/bash\r\n";
    memo.startReply(QStringLiteral("ann@gate"));
    memo.appendReply(reply.constData(), int(reply.size()));
    memo.refresh();
    const qreal cell = QFontMetricsF(memo.font()).horizontalAdvance(u' ');
    QCOMPARE(memo.tabStopDistance(), 8 * cell);
    // cursorRect is in whole pixels while the cell width may be a fraction, hence the tolerance of
    // one pixel.
    QVERIFY(qAbs(columnX(memo, QStringLiteral("Name:")) - 40 * cell) < 1);
    QVERIFY(qAbs(columnX(memo, QStringLiteral("Shell:")) - 40 * cell) < 1);
}

void TestReplyMemo::cleanup()
{
    // failedHandOffIsShownAfterTheClick installs lambdas that refer to its local lists. Left in
    // place, they would be called after those lists are gone.
    TReplyMemo::setUrlOpener({});
    UserMessages::setMessageSink({});
}

// Returns a point in viewport coordinates, or a null point if the window does not appear in time.
// The reply is 36 bytes long with its CR LF, a number that endIsAnnounced_data expects.
QPoint TestReplyMemo::showLinkReply(TReplyMemo &memo)
{
    memo.resize(600, 200);
    memo.show();
    if (!QTest::qWaitForWindowExposed(&memo))
        return {};
    const QByteArray reply = "Home page: https://example.org/ann\r\n";
    memo.startReply(QStringLiteral("ann@gate"));
    memo.appendReply(reply.constData(), int(reply.size()));
    memo.refresh();
    QTextCursor cursor(memo.document());
    cursor.setPosition(memo.document()->find(QStringLiteral("example")).selectionStart());
    // The cursor rectangle lies on the left edge of the first letter of example; two pixels to the
    // right the point is within that letter.
    return memo.cursorRect(cursor).center() + QPoint(2, 0);
}

void TestReplyMemo::handOnlyWithControl()
{
    TReplyMemo memo;
    const QPoint link = showLinkReply(memo);
    QTest::mouseMove(memo.viewport(), link);
    QCOMPARE(memo.viewport()->cursor().shape(), Qt::IBeamCursor);
    // QTest::mouseMove takes no keyboard modifiers, so the move with Ctrl held is built and sent
    // by hand.
    QMouseEvent withControl(QEvent::MouseMove, link, memo.viewport()->mapToGlobal(link),
        Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(memo.viewport(), &withControl);
    QCOMPARE(memo.viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The point lies below the single line of text. Ctrl is still held, so only leaving the link
    // can bring the I-beam back.
    QMouseEvent away(QEvent::MouseMove, QPoint(2, 150),
        memo.viewport()->mapToGlobal(QPoint(2, 150)), Qt::NoButton, Qt::NoButton,
        Qt::ControlModifier);
    QApplication::sendEvent(memo.viewport(), &away);
    QCOMPARE(memo.viewport()->cursor().shape(), Qt::IBeamCursor);
}

void TestReplyMemo::linkTooltipSaysControlClick()
{
    TReplyMemo memo;
    const QPoint link = showLinkReply(memo);
    // Sending the help event directly spares the wait for the hover delay.
    QHelpEvent help(QEvent::ToolTip, link, memo.viewport()->mapToGlobal(link));
    QApplication::sendEvent(memo.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Ctrl+click to open"));
    QHelpEvent elsewhere(
        QEvent::ToolTip, QPoint(2, 150), memo.viewport()->mapToGlobal(QPoint(2, 150)));
    QApplication::sendEvent(memo.viewport(), &elsewhere);
    // Qt hides a tooltip after a short delay, so the check is repeated until it is gone.
    QTRY_VERIFY(!QToolTip::isVisible());
}

// The box runs an event loop of its own: it must not open inside the
// click's handler.
void TestReplyMemo::failedHandOffIsShownAfterTheClick()
{
    TReplyMemo memo;
    const QPoint link = showLinkReply(memo);
    QList<QUrl> opened;
    TReplyMemo::setUrlOpener([&](const QUrl &url) {
        opened << url;
        // False reports that the address could not be handed over, which is what leads to the
        // message.
        return false;
    });
    QStringList messages;
    UserMessages::setMessageSink([&](const QString &text) { messages << text; });
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ControlModifier, link);
    QCOMPARE(opened, QList {QUrl(QStringLiteral("https://example.org/ann"))});
    // No event loop has run since the click, so a message already present here would have come
    // from inside the click's handler. The next check runs the loop until it arrives.
    QVERIFY(messages.isEmpty());
    QTRY_COMPARE(messages,
        QStringList {QStringLiteral("No program of the desktop opens https://example.org/ann")});
}

void TestReplyMemo::busyWhileQueryRuns()
{
    TReplyMemo memo;
    const QPoint link = showLinkReply(memo);
    memo.setQueryRunning(true);
    QCOMPARE(memo.viewport()->cursor().shape(), Qt::BusyCursor);
    QMouseEvent withControl(QEvent::MouseMove, link, memo.viewport()->mapToGlobal(link),
        Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    // Ctrl over a link would show the hand at other times; while a query runs, the busy cursor has
    // precedence.
    QApplication::sendEvent(memo.viewport(), &withControl);
    QCOMPARE(memo.viewport()->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(memo.accessibleDescription(), QStringLiteral("Query running..."));
    memo.setQueryRunning(false);
    QVERIFY(memo.viewport()->cursor().shape() != Qt::BusyCursor);
}

void TestReplyMemo::endIsAnnounced_data()
{
    QTest::addColumn<FingerOutcome>("outcome");
    QTest::addColumn<QByteArray>("detail");
    QTest::addColumn<QString>("expected");
    QTest::newRow("closed") << FingerOutcome::Closed << QByteArray()
                            << QStringLiteral("Reply complete: 36 bytes.");
    QTest::newRow("time-out") << FingerOutcome::TimedOut << QByteArray("Time out!")
                              << QStringLiteral("Query ended: Time out!");
    QTest::newRow("error") << FingerOutcome::ConnectFailed
                           << QByteArray("Error 10061 (Connection refused) connecting")
                           << QStringLiteral(
                                  "Query ended: Error 10061 (Connection refused) connecting");
    // A stopped query has a text of its own even with an empty detail, whereas a failed send
    // without detail ends in a bare full stop instead of a colon.
    QTest::newRow("stopped") << FingerOutcome::Stopped << QByteArray()
                             << QStringLiteral("Query ended: Query stopped.");
    QTest::newRow("send failed, no detail")
        << FingerOutcome::SendFailed << QByteArray() << QStringLiteral("Query ended.");
}

// The outcome stays readable as the reply area's description, which a
// screen reader is told of when it changes.
void TestReplyMemo::endIsAnnounced()
{
    QFETCH(FingerOutcome, outcome);
    QFETCH(QByteArray, detail);
    QFETCH(QString, expected);
    TReplyMemo memo;
    showLinkReply(memo);
    memo.setQueryRunning(true);
    memo.setQueryRunning(false);
    // The announcement comes after setQueryRunning(false), and its text has to replace the
    // description that was set while the query ran.
    memo.announceEnd(outcome, ShortText(detail));
    QCOMPARE(memo.accessibleDescription(), expected);
    QAccessibleInterface *reply = QAccessible::queryAccessibleInterface(&memo);
    QVERIFY(reply);
    // Asks through the accessibility interface as well, the way a screen reader gets the text.
    QCOMPARE(reply->text(QAccessible::Description), expected);
    QCOMPARE(reply->text(QAccessible::Name), QStringLiteral("Reply"));
}

QTEST_MAIN(TestReplyMemo)
#include "tst_replymemo.moc"
