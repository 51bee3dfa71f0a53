#include "window/ReplyFont.h"
#include "window/ReplyMemo.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>

// The reply area as a terminal user expects it: tab stops every eight
// character cells of the reply font, whatever the font.
class TestReplyMemo : public QObject
{
    Q_OBJECT

private slots:
    void tabStopsAreEightCharacters_data();
    void tabStopsAreEightCharacters();
};

namespace {

// The x of the first character of text in the reply area, from its line's start.
qreal columnX(TReplyMemo &memo, const QString &text)
{
    const int position = memo.document()->find(text).selectionStart();
    if (position < 0)
        return -1;
    QTextCursor cursor(memo.document());
    cursor.setPosition(position);
    const qreal x = memo.cursorRect(cursor).left();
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
    memo.setFont(ReplyFont(ShortText("monospace"), int16_t(pointSize)));
    const QByteArray reply = "Login: ann            \t\t\tName: Ann Example\r\n"
                             "Directory: /home/ann                \tShell: /bin/bash\r\n";
    memo.startReply(QStringLiteral("ann@gate"));
    memo.appendReply(reply.constData(), int(reply.size()));
    memo.refresh();
    const qreal cell = QFontMetricsF(memo.font()).horizontalAdvance(u' ');
    QCOMPARE(memo.tabStopDistance(), 8 * cell);
    QVERIFY(qAbs(columnX(memo, QStringLiteral("Name:")) - 40 * cell) < 1);
    QVERIFY(qAbs(columnX(memo, QStringLiteral("Shell:")) - 40 * cell) < 1);
}

QTEST_MAIN(TestReplyMemo)
#include "tst_replymemo.moc"
