/*
 * Feeds raw byte blocks to a ReplyView and checks how they become lines, how those lines are
 * turned into visible text, and that the TReplyMemo on top shows the same. ShowReply splits a
 * block into lines of at most 255 bytes and emits linesChanged with the first line affected; the
 * memo's refresh then brings its document into step through displayLine. The last line stays open,
 * so the result depends on earlier blocks and on where one block ends and the next begins.
 */
#include "client/ReplyView.h"
#include "window/ReplyFont.h"
#include "window/ReplyMemo.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using Blocks = QList<QByteArray>;
using Lines = QList<QByteArray>;

// Tests the line store, the conversion for display and the widget. The stored lines keep their raw
// bytes; control characters become visible only in displayLine, so the two are tested by separate
// tables.
class TestReplyView : public QObject
{
    Q_OBJECT

private slots:
    void lineRules_data();
    void lineRules();
    void clearsAtTwoHundredLines_data();
    void clearsAtTwoHundredLines();
    void blockCountIsBounded();
    void displayLine_data();
    void displayLine();
    void controlCharactersAreDrawnVisibly();
    void memoShowsTheLines_data();
    void memoShowsTheLines();
    void memoFollowsWithoutBeingAsked();
    void memoIsPlainAndReadOnly();

private:
    static Lines linesOf(const ReplyView &view);
    static void fill(ReplyView &view, int lineCount);
};

// Copies the stored bytes, not the shown text, so that a comparison also sees a CR or a zero byte.
Lines TestReplyView::linesOf(const ReplyView &view)
{
    Lines lines;
    for (const ShortText &line : view.lines())
        lines << line.bytes();
    return lines;
}

// Fills an empty view with lineCount lines in one block: line1, line2 and so on, each ended by a
// line feed, then open without one, so that the next block continues it. Even 250 lines can be
// built this way, because the limit of 200 is applied when a block arrives and not while it is
// being split.
void TestReplyView::fill(ReplyView &view, int lineCount)
{
    QByteArray block;
    for (int i = 1; i < lineCount; ++i)
        block += "line" + QByteArray::number(i) + '\n';
    block += "open";
    view.ShowReply(block.constData(), int(block.size()));
    QCOMPARE(view.lineCount(), lineCount);
}

void TestReplyView::lineRules_data()
{
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<Lines>("lines");
    const QByteArray a255(255, 'a');
    // The CR stays in the stored line, and the final line feed opens a new, empty line.
    QTest::newRow("CR LF lines keep their CR")
        << Blocks {"abc\r\ndef\r\n"} << Lines {"abc\r", "def\r", ""};
    QTest::newRow("open line continued") << Blocks {"abc", "def\n"} << Lines {"abcdef", ""};
    QTest::newRow("300 bytes split at 255")
        << Blocks {QByteArray(300, 'x')} << Lines {QByteArray(255, 'x'), QByteArray(45, 'x')};
    // The open line takes five more bytes to reach 255, and the other five start a new line.
    QTest::newRow("250 open plus 10")
        << Blocks {QByteArray(250, 'a'), QByteArray(10, 'b')}
        << Lines {QByteArray(250, 'a') + QByteArray(5, 'b'), QByteArray(5, 'b')};
    // A line already full when the block arrives is not continued: the line feed ends a new, empty
    // line. In the next row the line feed is in the same block as the 255 bytes and ends that line
    // itself, without an empty line between.
    QTest::newRow("full open line then line feed") << Blocks {a255, "\nz"} << Lines {a255, "", "z"};
    QTest::newRow("exactly 255 then line feed in one block")
        << Blocks {a255 + '\n'} << Lines {a255, ""};
    QTest::newRow("empty block on empty view") << Blocks {""} << Lines {""};
    // The length is given because the array would otherwise end at the zero byte.
    QTest::newRow("zero bytes and other controls kept")
        << Blocks {QByteArray("a\0b\x1b[2J\r", 8)} << Lines {QByteArray("a\0b\x1b[2J\r", 8)};
    QTest::newRow("line feeds only") << Blocks {"\n\n"} << Lines {"", "", ""};
    QTest::newRow("CR alone is a character") << Blocks {"a\rb"} << Lines {"a\rb"};
}

void TestReplyView::lineRules()
{
    QFETCH(Blocks, blocks);
    QFETCH(Lines, lines);
    ReplyView view;
    for (const QByteArray &block : blocks)
        view.ShowReply(block.constData(), int(block.size()));
    QCOMPARE(linesOf(view), lines);
}

void TestReplyView::clearsAtTwoHundredLines_data()
{
    QTest::addColumn<int>("linesBefore");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("200 lines, xyz LF") << 200 << QByteArray("xyz\n") << true;
    // Even a block without bytes triggers the clearing, since only the number of lines already
    // there counts.
    QTest::newRow("200 lines, empty block") << 200 << QByteArray() << true;
    QTest::newRow("250 lines") << 250 << QByteArray("xyz\n") << true;
    QTest::newRow("199 lines") << 199 << QByteArray("xyz\n") << false;
}

void TestReplyView::clearsAtTwoHundredLines()
{
    QFETCH(int, linesBefore);
    QFETCH(QByteArray, block);
    QFETCH(bool, cleared);
    ReplyView view;
    fill(view, linesBefore);
    const Lines before = linesOf(view);
    QSignalSpy changed(&view, &ReplyView::linesChanged);
    view.ShowReply(block.constData(), int(block.size()));
    // One call emits the signal once, even when it both clears the view and adds lines.
    QCOMPARE(changed.size(), 1);
    if (cleared) {
        // After a clearing come three lines of notice, then a line that starts with a blank and
        // takes the block. With xyz and a line feed that gives five lines, the last one empty; an
        // empty block gives four, the last a single blank.
        Lines expected {
            " ", "I can not insert new lines !!!", "Warning: Buffer cleared !!!", " " + block};
        if (block.endsWith('\n')) {
            expected.back().chop(1);
            expected << "";
        }
        QCOMPARE(linesOf(view), expected);
        QCOMPARE(changed.front().front().value<qsizetype>(), qsizetype(0));
    } else {
        QCOMPARE(view.lineCount(), linesBefore + 1);
        QCOMPARE(view.line(linesBefore - 1).bytes(), QByteArray("openxyz"));
        QCOMPARE(linesOf(view).first(linesBefore - 1), before.first(linesBefore - 1));
        QCOMPARE(changed.front().front().value<qsizetype>(), qsizetype(linesBefore - 1));
    }
}

void TestReplyView::blockCountIsBounded()
{
    ReplyView view;
    const QByteArray big(5000, '\n');
    view.ShowReply(big.constData(), int(big.size()));
    // Of the 5000 line feeds only MaxBlock are taken, and each adds one line to the first.
    QCOMPARE(view.lineCount(), ReplyView::MaxBlock + 1);
    view.ShowReply(big.constData(), -5);
    // A negative size counts as an empty block. The view is over its limit by then, so it is
    // cleared to the three lines of notice and the open blank.
    QCOMPARE(view.lineCount(), 4);
}

void TestReplyView::displayLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("final CR hidden") << QByteArray("abc\r") << QStringLiteral("abc");
    QTest::newRow("inner CR visible") << QByteArray("a\rb") << QStringLiteral("a^Mb");
    // Caret notation flips bit 0x40 of the byte: 0x1B becomes [, 0x07 becomes G and 0 becomes @.
    // In the same way delete, 0x7F, becomes a question mark further down.
    QTest::newRow("escape, bell and zero visible")
        << QByteArray("\x1b[1m\a\0", 6) << QStringLiteral("^[[1m^G^@");
    QTest::newRow("blank stays a blank") << QByteArray(" \0 ", 3) << QStringLiteral(" ^@ ");
    QTest::newRow("unit separator and delete") << QByteArray("\x1f\x7f") << QStringLiteral("^_^?");
    QTest::newRow("C1, raw (Latin-1)") << QByteArray("a\x9b"
                                                     "b")
                                       << QStringLiteral("a\\x9Bb");
    // The encoded form of U+0085 is shown just like the raw byte 0x85 would be.
    QTest::newRow("C1, UTF-8 encoded") << QByteArray("a\xc2\x85z") << QStringLiteral("a\\x85z");
    QTest::newRow("tab kept") << QByteArray("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("UTF-8") << QByteArray("gr\xc3\xbc\xc3\x9f") << QStringLiteral("gr\u00fc\u00df");
    // These bytes form no UTF-8 character, and there is none elsewhere in the line, so they are
    // read as Latin-1.
    QTest::newRow("Latin-1") << QByteArray("gr\xfc\xdf") << QStringLiteral("gr\u00fc\u00df");
    QTest::newRow("markup stays text") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b>");
    // Put into the document as it is, this character would start a new text block and break the
    // rule of one block per line.
    QTest::newRow("paragraph separator")
        << QByteArray("a\xe2\x80\xa9z") << QStringLiteral("a<U+2029>z");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8z") << QStringLiteral("a<U+2028>z");
    QTest::newRow("right-to-left override") << QByteArray("txt.\xe2\x80\xae"
                                                          "exe")
                                            << QStringLiteral("txt.<U+202E>exe");
    QTest::newRow("embeddings and isolates")
        << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2"
                      "\x81\xa8\xe2\x81\xa9")
        << QStringLiteral("<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069>");
    QTest::newRow("marks") << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c")
                           << QStringLiteral("<U+200E><U+200F><U+061C>");
    QTest::newRow("invisible characters")
        << QByteArray("\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf")
        << QStringLiteral("<U+200B><U+200C><U+200D><U+2060><U+FEFF>");
    QTest::newRow("four-byte character")
        << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
    // A line with a UTF-8 character is UTF-8 around its stray bytes.
    QTest::newRow("stray byte in UTF-8") << QByteArray("\xc5\x81\xf3"
                                                       "d\xc5\xba")
                                         << QStringLiteral("\u0141\\xF3d\u017a");
    QTest::newRow("stray C1 byte in UTF-8")
        << QByteArray("\xe2\x80\x99\x85") << QStringLiteral("\u2019\\x85");
    QTest::newRow("cut short in UTF-8")
        << QByteArray("\xc5\x81\xe2\x80") << QStringLiteral("\u0141\\xE2\\x80");
    // 0xC0 0xAF is a slash written in two bytes, which UTF-8 forbids, so each byte is shown by
    // itself. The surrogate in the next row is treated alike.
    QTest::newRow("overlong form in UTF-8")
        << QByteArray("\xc5\x81\xc0\xaf") << QStringLiteral("\u0141\\xC0\\xAF");
    QTest::newRow("surrogate in UTF-8")
        << QByteArray("\xc5\x81\xed\xa0\x80") << QStringLiteral("\u0141\\xED\\xA0\\x80");
    // The override is replaced by its name, yet it still counts as a UTF-8 character, so 0xFF is
    // shown as a stray byte and not as a Latin-1 letter.
    QTest::newRow("bidi control beside a stray byte")
        << QByteArray("\xe2\x80\xae\xff") << QStringLiteral("<U+202E>\\xFF");
}

void TestReplyView::displayLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ReplyView::displayLine(ShortText(bytes)), shown);
}

// The widget keeps one text block per line through every kind of change,
// whether it follows each block or several at once.
void TestReplyView::memoShowsTheLines_data()
{
    QTest::addColumn<int>("blocksPerRefresh");
    QTest::newRow("each block") << 1;
    QTest::newRow("two blocks") << 2;
    QTest::newRow("three blocks") << 3;
}

void TestReplyView::memoShowsTheLines()
{
    QFETCH(int, blocksPerRefresh);
    TReplyMemo memo;
    ReplyView &view = memo.lines();
    // The blocks are chosen to continue an open line, split one at 255 bytes and pass 200 lines,
    // so that tail clears the view. The 190 line feeds later bring the count from 5 to 195, and
    // the last block is added without another clearing.
    const Blocks blocks {"Login: ann\r\n", "Plan:\r\nfirst", " line\nsecond\n",
        QByteArray(300, 'y'), QByteArray(600, '\n'), "tail", "more\n", QByteArray(190, '\n'),
        "after clear"};
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        view.ShowReply(blocks[b].constData(), int(blocks[b].size()));
        // Refreshes after every blocksPerRefresh blocks and after the last one. With three, the
        // long line, the 600 line feeds and the clearing by tail all reach the widget in one
        // refresh.
        if ((b + 1) % blocksPerRefresh != 0 && b + 1 < blocks.size())
            continue;
        memo.refresh();
        // Equal counts come first, since the loop below pairs block i of the document with line i
        // of the view.
        QCOMPARE(memo.document()->blockCount(), int(view.lineCount()));
        for (qsizetype i = 0; i < view.lineCount(); ++i)
            QCOMPARE(memo.document()->findBlockByNumber(int(i)).text(),
                ReplyView::displayLine(view.line(i)));
    }
    view.clear();
    memo.refresh();
    QCOMPARE(memo.toPlainText(), QString());
}

void TestReplyView::memoFollowsWithoutBeingAsked()
{
    TReplyMemo memo;
    const QByteArray block = "abc\r\ndef";
    memo.lines().ShowReply(block.constData(), int(block.size()));
    // refresh is not called here: the widget has to update on its own once the event loop runs,
    // within two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(memo.toPlainText(), QStringLiteral("abc\ndef"), 2000);
}

void TestReplyView::memoIsPlainAndReadOnly()
{
    TReplyMemo memo;
    QVERIFY(memo.isReadOnly());
    const QByteArray html = "<h1>big</h1>";
    memo.lines().ShowReply(html.constData(), int(html.size()));
    memo.refresh();
    // The tags come back as typed, so the reply was inserted as plain text and not read as HTML.
    QCOMPARE(memo.toPlainText(), QStringLiteral("<h1>big</h1>"));
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

namespace {

// Draws with a fixed size, position and colours, so that two images differ only if the text looks
// different.
QImage drawn(const QString &text, const QFont &font)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, 28), text);
    return image;
}

} // namespace

// Every control character is drawn, in the face the reply area uses when the
// configured one is missing, and never like a blank.
void TestReplyView::controlCharactersAreDrawnVisibly()
{
    const QFont font = ReplyFont(ShortText("Courier New"), 8);
    const QFontMetrics metrics(font);
    // What the text below would look like if the character between a and z were drawn as a blank.
    const QImage blank = drawn(QStringLiteral("a z"), font);
    QList<QByteArray> characters;
    for (int b = 0; b < 0x20; ++b)
        if (b != '\t' && b != '\n')
            characters << QByteArray(1, char(b));
    characters << QByteArray("\x7f");
    for (int b = 0x80; b < 0xA0; ++b)
        characters << QByteArray(1, char(b));
    // The bidirectional and invisible format characters, and a stray byte.
    for (const char32_t code : {U'\u061C', U'\u200B', U'\u200D', U'\u200F', U'\u2028', U'\u202E',
             U'\u2060', U'\u2066', U'\u2069', U'\uFEFF'})
        characters << QString::fromUcs4(&code, 1).toUtf8();
    // The first two bytes are a valid character and make the line UTF-8; only then is 0xFF a stray
    // byte instead of a Latin-1 letter.
    characters << QByteArray("\xc5\x81\xff");
    for (const QByteArray &character : characters) {
        const QString shown = ReplyView::displayLine(ShortText("a" + character + 'z'));
        for (const QChar c : shown)
            QVERIFY2(metrics.inFont(c),
                qPrintable(QString::fromLatin1(character.toHex()) + u' ' + shown));
        QVERIFY2(drawn(shown, font) != blank, character.toHex().constData());
    }
}

QTEST_MAIN(TestReplyView)
#include "tst_replyview.moc"
