// The plan editor window, offscreen: it lists the server directory's plans,
// edits one, marks its findings, previews it as the reply view and a terminal
// show it (and as the running server sends it), saves with the file's own
// line ends, refuses names outside the directory and links, and asks about
// unsaved changes at close; and it is used by the keyboard alone (where the
// focus starts, the Tab round, its keys), names its controls for a screen
// reader, and fits a small screen with its texts whole.
#include "tst_fingerserver_support.h"

#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "window/PlanEditor.h"
#include "window/PlanEditorLauncher.h"
#include "window/PlanPreview.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"
#include "window/Uoptions.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

// Gives Qt's meta-type system this enum, which asksOnClose keeps in a table column. The macro
// specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(UserMessages::SaveChoice)

namespace {

// An unreadable file gives a marker instead of empty bytes, so that it cannot pass for the empty
// plan that one row of openAndSaveKeepEveryByte expects.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Inserts the text as typing would, which marks the document modified. textCursor() returns a
// copy, so the moved cursor has to be set again; that also scrolls the box to the end.
void typeAtEnd(QPlainTextEdit *edit, const QString &text)
{
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    edit->insertPlainText(text);
}

// Lines count from 1. The line and the text have to match in the same finding, so a like finding
// on another line does not count.
bool anyFinding(const TPlanEditor &editor, qsizetype line, const QString &text)
{
    for (const PlanFinding &finding : editor.findings())
        if (finding.line == line && finding.text().contains(text))
            return true;
    return false;
}

} // namespace

// Each test, and each row of a table, gets a fresh server directory from init and an empty record
// of messages and questions. A test writes the plans it starts with and then calls openEditor,
// which lists them; the two tests of the main window get their editor through installPlanEditor
// instead. Saving, closing and the preview may finish only after the event loop has run, so their
// results are awaited with the QTRY macros.
class TestPlanEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editMarksAndPreviews();
    void fingerItShowsWhatTheServerSends();
    void savesKeepingOrConvertingLineEnds_data();
    void savesKeepingOrConvertingLineEnds();
    void openAndSaveKeepEveryByte_data();
    void openAndSaveKeepEveryByte();
    void strayBytesAreMarkedKeptAndFixed();
    void todayStartsAnEntryAtTheTop();
    void tabStopsAndScrollingFollowTheText();
    void marksTakeThePalettesColours();
    void newPlanAndRefusedNames_data();
    void newPlanAndRefusedNames();
    void linkIsNotWrittenThrough();
    void asksOnClose_data();
    void asksOnClose();
    void openedFromTheMainWindowAndSetup();
    void openKeyFromTheHostBox();
    void focusStartsWhereTheWorkDoes_data();
    void focusStartsWhereTheWorkDoes();
    void tabReachesEveryControlInPlaceOrderAndEachIsNamed();
    void keysOfTheEditorsWindow_data();
    void keysOfTheEditorsWindow();
    void textsFitAndTheLayoutFitsASmallScreen();

private:
    QString plan(const QString &name) const { return m_server->path(name); }
    void openEditor(uint16_t port = 0);

    // Declared before the editor, so it is destroyed after it: the editor works in this fixture's
    // directory.
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<TPlanEditor> m_editor;
    QStringList m_messages;
    QStringList m_questions;
    // init does not reset this, so a test that expects a question sets its answer first.
    UserMessages::SaveChoice m_answer = UserMessages::SaveChoice::Cancel;
    // The editor asks for this through a callback, so it sees the value of the moment. With 0 the
    // preview says the server is off.
    uint16_t m_port = 0;
};

void TestPlanEditor::init()
{
    m_server = std::make_unique<ServerFixture>();
    QVERIFY(m_server->dir.isValid());
    m_messages.clear();
    m_questions.clear();
    m_port = 0;
    // The sinks answer where no user can press a button: messages and questions are recorded,
    // confirmations are accepted, and the save question gets m_answer as it stands when asked.
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    UserMessages::setConfirmSink([](const QString &, const QString &) { return true; });
    UserMessages::setSaveChoiceSink([this](const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
}

void TestPlanEditor::cleanup()
{
    // The editor goes first, since it uses the server's directory. The sinks go last, so that
    // anything reported during the teardown still reaches them.
    m_editor.reset();
    m_server.reset();
    UserMessages::setMessageSink({});
    UserMessages::setConfirmSink({});
    UserMessages::setSaveChoiceSink({});
}

void TestPlanEditor::openEditor(uint16_t port)
{
    m_port = port;
    m_editor = std::make_unique<TPlanEditor>(m_server->dir.path(), [this] { return m_port; });
    m_editor->open();
}

void TestPlanEditor::editMarksAndPreviews()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    m_server->writePlan(QStringLiteral("defaults.pln"), "Ask for a name.\r\n");
    openEditor();

    QCOMPARE(m_editor->PlanList->count(), 2);
    QVERIFY(m_editor->PlanList->item(1)->text().contains(QStringLiteral("empty query")));
    QCOMPARE(m_editor->currentPlan(), QStringLiteral("ann.pln"));
    // The text box holds bare line feeds whatever the file uses; the file's own CR LF comes back
    // at the save below.
    QCOMPARE(m_editor->TextEdit->toPlainText(), QStringLiteral("Hello\n"));
    QVERIFY(m_editor->findings().isEmpty());
    QVERIFY(m_editor->Preview->caption()->text().contains(QStringLiteral("server is off")));
    QVERIFY(!m_editor->Preview->fingerButton()->isEnabled());

    typeAtEnd(m_editor->TextEdit, QStringLiteral("\x1b[31mred\n") + QString(300, u'x'));
    // The preview follows the typing by itself, without a save.
    QTRY_VERIFY(anyFinding(*m_editor, 2, QStringLiteral("control character 0x1B")));
    QVERIFY(anyFinding(*m_editor, 3, QStringLiteral("line of 300 bytes")));
    QCOMPARE(m_editor->TextEdit->extraSelections().size(), 2);
    QCOMPARE(m_editor->FindingList->count(), 2);
    const QString reply = m_editor->Preview->replyView()->toPlainText();
    QVERIFY2(reply.startsWith(QStringLiteral("Hello\n^[[31mred\n")), qPrintable(reply));
    // The reply view breaks the long line after 255 bytes.
    QVERIFY(reply.endsWith(QStringLiteral("\n") + QString(255, u'x') + u'\n' + QString(45, u'x')));
    QVERIFY(m_editor->Preview->terminalView()->toPlainText().contains(QStringLiteral("^[[31m")));
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))), QByteArray("Hello\r\n"));
    QVERIFY(m_editor->isModified());

    m_editor->savePlan();
    QTRY_VERIFY(!m_editor->isModified());
    // The line feed typed takes the CR LF of the file, and no line end is added after the last
    // line.
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))),
        "Hello\r\n\x1b[31mred\r\n" + QByteArray(300, 'x'));
    QVERIFY(m_messages.isEmpty());
}

void TestPlanEditor::fingerItShowsWhatTheServerSends()
{
    QVERIFY(m_server->start());
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_server->writePlan(QStringLiteral("ann.pln"), "Saved \x1b line\r\n");
    openEditor(m_server->port);
    QVERIFY(m_editor->Preview->fingerButton()->isEnabled());
    // What is typed stays in the editor, while the server reads the file. So the word typed has to
    // be in the local preview and missing from the server's reply.
    typeAtEnd(m_editor->TextEdit, QStringLiteral("typed, not saved"));
    m_editor->updatePreview();
    QVERIFY(m_editor->Preview->replyView()->toPlainText().contains(QStringLiteral("typed")));

    m_editor->Preview->fingerButton()->click();
    // Three waits for one request: the caption changes, the server logs it, and the run ends. The
    // reply is read only then, as it may be incomplete earlier.
    QTRY_VERIFY(m_editor->Preview->caption()->text().contains(QStringLiteral("over loopback")));
    QTRY_COMPARE(m_server->logLines().size(), 1);
    QTRY_VERIFY(!m_editor->Preview->fingerRunning());
    const QString reply = m_editor->Preview->replyView()->toPlainText();
    QVERIFY2(reply.startsWith(QStringLiteral("Saved ^[ line\n")), qPrintable(reply));
    QVERIFY2(!reply.contains(QStringLiteral("typed")), qPrintable(reply));
    QVERIFY(m_messages.isEmpty());
}

// Each row gives the file, an optional conversion and the bytes expected after z is typed at the
// end. No row's saved bytes end in a line end, as z follows the last one.
void TestPlanEditor::savesKeepingOrConvertingLineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("convertTo"); // -1: no conversion
    QTest::addColumn<QByteArray>("saved"); // after "z" is typed at the end

    QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << -1 << QByteArray("a\r\nb\r\nz");
    QTest::newRow("LF kept") << QByteArray("a\nb\n") << -1 << QByteArray("a\nb\nz");
    QTest::newRow("mixed kept") << QByteArray("a\r\nb\nc\r\n") << -1
                                << QByteArray("a\r\nb\nc\r\nz");
    QTest::newRow("LF to CR LF") << QByteArray("a\nb\n") << int(PlanLineEnds::Kind::CrLf)
                                 << QByteArray("a\r\nb\r\nz");
    QTest::newRow("mixed to LF") << QByteArray("a\r\nb\nc\r\n") << int(PlanLineEnds::Kind::Lf)
                                 << QByteArray("a\nb\nc\nz");
    QTest::newRow("carriage return inside a line kept")
        << QByteArray("a\rb\r\n") << -1 << QByteArray("a\rb\r\nz");
    // Only the line feed is a line end here; the lone carriage return is content and is neither
    // doubled nor dropped.
    QTest::newRow("carriage return inside a line, LF to CR LF")
        << QByteArray("a\rb\n") << int(PlanLineEnds::Kind::CrLf) << QByteArray("a\rb\r\nz");
    QTest::newRow("Latin-1 kept byte for byte")
        << QByteArray("caf\xe9\x1b\r\n") << -1 << QByteArray("caf\xe9\x1b\r\nz");
}

void TestPlanEditor::savesKeepingOrConvertingLineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(int, convertTo);
    QFETCH(QByteArray, saved);
    m_server->writePlan(QStringLiteral("ann.pln"), file);
    openEditor();
    if (convertTo >= 0)
        m_editor->setLineEnds(PlanLineEnds::Kind(convertTo));
    typeAtEnd(m_editor->TextEdit, QStringLiteral("z"));
    QCOMPARE(m_editor->contentBytes(), saved);
    m_editor->savePlan();
    QTRY_VERIFY2(!m_editor->isModified(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))), saved);
}

void TestPlanEditor::openAndSaveKeepEveryByte_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x9c\x93\r\n");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9 na\xefve\r\n");
    QTest::newRow("mixed") << QByteArray("caf\xc3\xa9 and caf\xe9\r\n");
    // The literal macro takes the size of the array, so the NUL does not cut the row short.
    QTest::newRow("controls") << QByteArrayLiteral("a\x00\x1b[2J\x7f\xc2\x9b\x07\r\n");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF") << QByteArray("a\nb\n");
    QTest::newRow("mixed line ends") << QByteArray("a\nb\r\nc\r\n");
    QTest::newRow("no final line end") << QByteArray("a\r\nb");
    // The line end is the last CR LF pair only; the carriage return before it belongs to the line.
    QTest::newRow("carriage returns inside lines") << QByteArray("a\rb\r\r\n");
    // A real U+240D in the file must not turn into a carriage return, nor the carriage return into
    // it.
    QTest::newRow("carriage return inside a line beside the symbol for one")
        << QByteArray("\xe2\x90\x8d a\rb\r\n");
    // U+2028 and U+2029, which Qt's plain text turns into line feeds. The literal is split because
    // the b would be read as one more hex digit of the escape.
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                  "b\xe2\x80\xa9\r\n");
    QTest::newRow("a private-use character of the stand-ins")
        << QByteArray("\xf4\x8f\xbd\x81 and \xe9\r\n");
    QTest::newRow("empty") << QByteArray();
}

void TestPlanEditor::openAndSaveKeepEveryByte()
{
    QFETCH(QByteArray, file);
    m_server->writePlan(QStringLiteral("ann.pln"), file);
    openEditor();
    QCOMPARE(m_editor->contentBytes(), file);
    QVERIFY(!m_editor->isModified());
    m_editor->savePlan();
    QTRY_COMPARE(contentOf(plan(QStringLiteral("ann.pln"))), file);
    QVERIFY(m_messages.isEmpty());
    // Choosing the other encoding and back reads the same bytes.
    const TPlanEditor::Encoding chosen = m_editor->encoding();
    const TPlanEditor::Encoding other = chosen == TPlanEditor::Encoding::Utf8
        ? TPlanEditor::Encoding::Latin1
        : TPlanEditor::Encoding::Utf8;
    m_editor->setEncoding(other);
    QCOMPARE(m_editor->contentBytes(), file);
    m_editor->setEncoding(chosen);
    QCOMPARE(m_editor->contentBytes(), file);
}

void TestPlanEditor::strayBytesAreMarkedKeptAndFixed()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "caf\xc3\xa9 and caf\xe9\r\n");
    openEditor();
    // As the reply view shows it: UTF-8, the stray byte marked.
    QCOMPARE(m_editor->encoding(), TPlanEditor::Encoding::Utf8);
    QVERIFY(m_editor->TextEdit->toPlainText().startsWith(QStringLiteral("caf\u00e9 and caf")));
    // Columns count bytes: the first accented letter takes two, so the stray byte is at 14, where
    // counting characters would give 13.
    QVERIFY2(anyFinding(*m_editor, 1, QStringLiteral("invalid UTF-8: byte 0xE9 at column 14")),
        qPrintable(m_editor->FindingList->item(0)->text()));
    QCOMPARE(m_editor->TextEdit->extraSelections().size(), 2); // the line, the byte
    QVERIFY(m_editor->StatusLabel->text().contains(QStringLiteral("stray byte")));

    typeAtEnd(m_editor->TextEdit, QStringLiteral("\u00fc"));
    // New text is written as UTF-8 (U+00FC as C3 BC) while the stray E9 stays a single byte.
    QCOMPARE(m_editor->contentBytes(), QByteArray("caf\xc3\xa9 and caf\xe9\r\n\xc3\xbc"));
    // Read as Latin-1, the stray byte becomes the character it is there.
    m_editor->FixStrayBytesAction->trigger();
    // E9 in Latin-1 is U+00E9, which is C3 A9 in UTF-8. Only the stray byte changes; the C3 A9
    // pair before it and the typed letter stay.
    QTRY_COMPARE(m_editor->contentBytes(), QByteArray("caf\xc3\xa9 and caf\xc3\xa9\r\n\xc3\xbc"));
    QTRY_VERIFY(!anyFinding(*m_editor, 1, QStringLiteral("invalid UTF-8")));
    m_editor->savePlan();
    QTRY_VERIFY(!m_editor->isModified());
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))),
        QByteArray("caf\xc3\xa9 and caf\xc3\xa9\r\n\xc3\xbc"));

    m_server->writePlan(QStringLiteral("bob.pln"), "a\nb\r\n");
    // This plan was written after the editor had listed the directory, so the list is read again
    // before it is chosen. The first plan is saved by now, so no change is left to ask about.
    m_editor->refreshList();
    m_editor->selectPlan(QStringLiteral("bob.pln"));
    QTRY_COMPARE(m_editor->currentPlan(), QStringLiteral("bob.pln"));
    QVERIFY(anyFinding(*m_editor, 1, QStringLiteral("mixed line ends")));
    m_editor->FixLineEndsAction->trigger();
    QTRY_COMPARE(m_editor->contentBytes(), QByteArray("a\r\nb\r\n"));
    QVERIFY(m_editor->findings().isEmpty());
}

void TestPlanEditor::todayStartsAnEntryAtTheTop()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "Older entry.\r\n");
    openEditor();
    // A shortcut works only in the active window, so the key has to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    m_editor->TextEdit->setFocus();
    QTest::keyClick(m_editor->TextEdit, Qt::Key_T, Qt::ControlModifier);
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    QTRY_COMPARE(m_editor->TextEdit->toPlainText(), date + QStringLiteral("\n\n\nOlder entry.\n"));
    // Blocks count from 0: the date is block 0 and the cursor stands below it on the empty line
    // for the entry, with one more empty line before the old text.
    QCOMPARE(m_editor->TextEdit->textCursor().blockNumber(), 1);
    typeAtEnd(m_editor->TextEdit, QString());
    QVERIFY(m_editor->isModified());
}

void TestPlanEditor::tabStopsAndScrollingFollowTheText()
{
    QByteArray file;
    for (int line = 0; line < 300; ++line)
        file += (line == 5 ? QByteArray(600, 'x') : "line " + QByteArray::number(line)) + "\r\n";
    m_server->writePlan(QStringLiteral("ann.pln"), file);
    openEditor();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    // Opened, every view starts at the top, as the text does.
    QTRY_COMPARE(m_editor->Preview->replyView()->verticalScrollBar()->value(), 0);
    // The check before passes at once if the value is 0 already, so this pause lets a later scroll
    // show itself.
    QTest::qWait(100);
    QCOMPARE(m_editor->Preview->replyView()->verticalScrollBar()->value(), 0);
    QFont font = m_editor->TextEdit->font();
    font.setPointSize(font.pointSize() + 7);
    m_editor->TextEdit->setFont(font);
    m_editor->Preview->setViewFont(font);
    // The cast gives the list one element type, as the reply view is of a derived class.
    for (QPlainTextEdit *edit :
        {m_editor->TextEdit, static_cast<QPlainTextEdit *>(m_editor->Preview->replyView()),
            m_editor->Preview->fingerView(), m_editor->Preview->terminalView()}) {
        QCOMPARE(edit->tabStopDistance(),
            QFontMetricsF(edit->font()).horizontalAdvance(QStringLiteral("        ")));
    }
    // Line 100 of the text is at the top of each view: the long line 6 takes
    // three rows in the reply view and eight on the terminal.
    m_editor->TextEdit->verticalScrollBar()->setValue(100);
    // The scroll bar counts lines, not pixels. In the reply view 600 bytes break into 255, 255 and
    // 90, two extra rows, so 100 becomes 102. At 80 columns they take eight rows, seven extra,
    // which gives 107. The finger view has no extra rows and stays at 100.
    QCOMPARE(m_editor->Preview->replyView()->verticalScrollBar()->value(), 102);
    QCOMPARE(m_editor->Preview->fingerView()->verticalScrollBar()->value(), 100);
    QCOMPARE(m_editor->Preview->terminalView()->verticalScrollBar()->value(), 107);
    QVERIFY(m_editor->Preview->terminalView()->toPlainText().contains(
        QString(80, u'x') + QChar(0x21A9) + u'\n'));
    // A change of the text keeps the views where the text is.
    typeAtEnd(m_editor->TextEdit, QStringLiteral("z"));
    // Typing moved the box to its end, so it is scrolled back to the top before the preview is
    // asked to follow.
    m_editor->TextEdit->verticalScrollBar()->setValue(0);
    m_editor->updatePreview();
    QCOMPARE(m_editor->Preview->replyView()->verticalScrollBar()->value(), 0);
}

void TestPlanEditor::marksTakeThePalettesColours()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "\x1b[2J\r\n");
    openEditor();
    QPalette dark = m_editor->TextEdit->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    m_editor->TextEdit->setPalette(dark);
    m_editor->updatePreview();
    const QList<QTextEdit::ExtraSelection> marks = m_editor->TextEdit->extraSelections();
    QCOMPARE(marks.size(), 1);
    // Lightness runs from 0 to 255, so below the middle means a dark mark, on which the light text
    // of the palette stays readable.
    QVERIFY(marks[0].format.background().color().lightness() < 128);
    QCOMPARE(marks[0].format.foreground().color(), QColor(230, 230, 230));
}

void TestPlanEditor::newPlanAndRefusedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("made"); // empty when refused
    QTest::newRow("plain") << QStringLiteral("carol") << QStringLiteral("carol.pln");
    // Refused names: one that leads out of the directory, one that is hidden, and one whose plan
    // exists and would be overwritten.
    QTest::newRow("../x") << QStringLiteral("../x") << QString();
    QTest::newRow(".hidden") << QStringLiteral(".hidden") << QString();
    QTest::newRow("existing") << QStringLiteral("ann") << QString();
}

void TestPlanEditor::newPlanAndRefusedNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, made);
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    openEditor();
    m_editor->NameEdit->setText(typed);
    m_editor->BNew->click();
    if (made.isEmpty()) {
        QTRY_COMPARE(m_messages.size(), 1);
        QCOMPARE(m_editor->currentPlan(), QStringLiteral("ann.pln"));
        // Hidden files are listed too, or a refused .hidden that was made all the same would go
        // unseen; the path above the directory needs its own check below.
        QCOMPARE(QDir(m_server->dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("ann.pln")});
        QVERIFY(!QFile::exists(m_server->dir.filePath(QStringLiteral("../x.pln"))));
        return;
    }
    QTRY_COMPARE(m_editor->currentPlan(), made);
    QVERIFY(QFile::exists(plan(made)));
    // A new plan gets the line ends Finger sends.
    typeAtEnd(m_editor->TextEdit, QStringLiteral("one\ntwo"));
    m_editor->savePlan();
    QTRY_VERIFY(!m_editor->isModified());
    QCOMPARE(contentOf(plan(made)), QByteArray("one\r\ntwo"));
    QVERIFY(m_messages.isEmpty());
}

void TestPlanEditor::linkIsNotWrittenThrough()
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("target"));
    {
        // The inner scope closes the file, so its bytes are written out before the editor opens
        // the link to it.
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone else's\r\n");
    }
    QVERIFY(QFile::link(outside, plan(QStringLiteral("ann.pln"))));
    openEditor();
    QCOMPARE(m_editor->currentPlan(), QStringLiteral("ann.pln"));
    QVERIFY(m_editor->TextEdit->isReadOnly());
    QVERIFY(m_editor->StatusLabel->text().contains(QStringLiteral("symbolic link")));
    // A read-only box takes no typing, so the change is forced by hand. savePlan has to refuse the
    // link by itself and not rely on the box.
    m_editor->TextEdit->document()->setModified(true);
    m_editor->savePlan();
    QTRY_COMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains(QStringLiteral("symbolic link")),
        qPrintable(m_messages.front()));
    QCOMPARE(contentOf(outside), QByteArray("someone else's\r\n"));
}

// Only Save writes the file, and only Cancel keeps the window open with its changes.
void TestPlanEditor::asksOnClose_data()
{
    QTest::addColumn<UserMessages::SaveChoice>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("save") << UserMessages::SaveChoice::Save << true << QByteArray("Hello\r\nz");
    QTest::newRow("discard") << UserMessages::SaveChoice::Discard << true
                             << QByteArray("Hello\r\n");
    QTest::newRow("cancel") << UserMessages::SaveChoice::Cancel << false << QByteArray("Hello\r\n");
}

void TestPlanEditor::asksOnClose()
{
    QFETCH(UserMessages::SaveChoice, answer);
    QFETCH(bool, closes);
    QFETCH(QByteArray, onDisk);
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    openEditor();
    m_answer = answer;

    // Nothing changed: no question.
    QVERIFY(m_editor->close());
    QVERIFY(m_questions.isEmpty());
    m_editor->open();

    typeAtEnd(m_editor->TextEdit, QStringLiteral("z"));
    // The result of close is not used, since the question may come later from the event loop and
    // the window then closes only after the answer.
    m_editor->close();
    QTRY_COMPARE(m_questions.size(), 1);
    QTRY_COMPARE(m_editor->isVisible(), !closes);
    // For Cancel the wait above is satisfied at once, so a close that came late would be missed
    // without this second look.
    QTest::qWait(20);
    QCOMPARE(m_editor->isVisible(), !closes);
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))), onDisk);
    QCOMPARE(m_editor->isModified(), !closes);
}

void TestPlanEditor::openedFromTheMainWindowAndSetup()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    Program().ServerPath = ShortText(QFile::encodeName(m_server->dir.path()));
    auto form = std::make_unique<TForm1>();
    auto *options = new TFOptions(form.get());
    // The setup window is a child of the form and is deleted with it. installPlanEditor ties both
    // windows to one editor, whose directory comes from ServerPath.
    installPlanEditor(*form, *options);
    form->show();

    auto *shortcut = form->findChild<QAction *>(QStringLiteral("PlanEditorAction"));
    QVERIFY(shortcut);
    QCOMPARE(shortcut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    shortcut->trigger();
    QVERIFY(!planEditor()); // queued, not opened inside the key's handler
    QTRY_VERIFY(planEditor() && planEditor()->isVisible());
    TPlanEditor *editor = planEditor();
    QCOMPARE(editor->currentPlan(), QStringLiteral("ann.pln"));
    editor->close();
    // Closing hides the editor but does not delete it: the same object comes back from the setup
    // window's button, so this pointer stays good.
    QVERIFY(!editor->isVisible());
    options->BPlans->click();
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(planEditor(), editor);

    // The main window's close waits for the question about the editor's changes.
    typeAtEnd(editor->TextEdit, QStringLiteral("z"));
    m_answer = UserMessages::SaveChoice::Cancel;
    // close() returns false because the editor still has to ask. Cancel ends the attempt and
    // leaves both windows; the next attempt asks again, which makes two questions.
    QVERIFY(!form->close());
    QTRY_COMPARE(m_questions.size(), 1);
    QTest::qWait(20);
    QVERIFY(form->isVisible() && editor->isVisible());
    m_answer = UserMessages::SaveChoice::Discard;
    form->close();
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(m_questions.size(), 2);
    QCOMPARE(contentOf(plan(QStringLiteral("ann.pln"))), QByteArray("Hello\r\n"));
    // Cleared before the form deletes the setup window with it, so that the pointer does not
    // outlive the window.
    FOptions = nullptr;
    form.reset();
    QVERIFY(!planEditor());
}

// On X11 desktops a line edit binds Ctrl+E to the end of its line, and the
// Host box has the focus when the main window opens.
void TestPlanEditor::openKeyFromTheHostBox()
{
    Program().ServerPath = ShortText(QFile::encodeName(m_server->dir.path()));
    auto form = std::make_unique<TForm1>();
    auto *options = new TFOptions(form.get());
    installPlanEditor(*form, *options);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QLineEdit *host = form->CBHost->lineEdit();
    QVERIFY(host);
    host->setFocus();
    host->setText(QStringLiteral("example.org"));
    host->setCursorPosition(0);
    // The key goes to the line edit itself, which would take it first; the editor has to open all
    // the same and the text stay as it was.
    QTest::keyClick(host, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(planEditor() && planEditor()->isVisible());
    QCOMPARE(host->text(), QStringLiteral("example.org"));
    FOptions = nullptr;
    form.reset();
}

void TestPlanEditor::focusStartsWhereTheWorkDoes_data()
{
    QTest::addColumn<bool>("withPlan");
    QTest::newRow("a plan to choose") << true;
    QTest::newRow("no plan yet") << false;
}

void TestPlanEditor::focusStartsWhereTheWorkDoes()
{
    QFETCH(bool, withPlan);
    if (withPlan)
        m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    openEditor();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    if (withPlan) {
        QCOMPARE(QApplication::focusWidget(), m_editor->PlanList);
        QVERIFY(!m_editor->TextEdit->isReadOnly());
        return;
    }
    QCOMPARE(QApplication::focusWidget(), m_editor->NameEdit);
    // Nothing typed here could be saved: the box says what to do instead.
    QVERIFY(m_editor->TextEdit->isReadOnly());
    QVERIFY2(m_editor->StatusLabel->text().contains(QStringLiteral("press New")),
        qPrintable(m_editor->StatusLabel->text()));
    QTest::keyClicks(m_editor->NameEdit, QStringLiteral("carol"));
    QTest::keyClick(m_editor->NameEdit, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(m_editor->currentPlan(), QStringLiteral("carol.pln"));
    // The next thing to write is the plan itself.
    QTRY_COMPARE(QApplication::focusWidget(), m_editor->TextEdit);
    QVERIFY(!m_editor->TextEdit->isReadOnly());
    QVERIFY(m_editor->NameEdit->text().isEmpty());
    QVERIFY(!m_editor->StatusLabel->text().contains(QStringLiteral("press New")));
    QVERIFY(m_messages.isEmpty());
}

void TestPlanEditor::tabReachesEveryControlInPlaceOrderAndEachIsNamed()
{
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    // A port other than 0 makes the finger button enabled, and so part of the Tab round; nothing
    // connects to it, as the button is not pressed.
    openEditor(1);
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    const QList<QWidget *> expected {m_editor->PlanList, m_editor->NameEdit, m_editor->BNew,
        m_editor->BRename, m_editor->BDelete, m_editor->LineEndBox, m_editor->EncodingBox,
        m_editor->BSave, m_editor->TextEdit, m_editor->FindingList, m_editor->BFix,
        m_editor->BToday, m_editor->Preview->fingerButton(), m_editor->Preview->replyView(),
        m_editor->Preview->fingerView(), m_editor->Preview->terminalView()};
    QList<QWidget *> reached;
    QWidget *widget = m_editor->PlanList;
    // The focus chain is a ring, so the step count ends the walk when a control is never met, and
    // the comparison below then fails with a list that is short.
    for (int step = 0; step < 200 && reached.size() < expected.size(); ++step) {
        // Tab passes over widgets that lack the Tab policy, are hidden, are disabled or belong to
        // another window, while the chain holds them too.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(m_editor.get())
            && widget->isEnabled() && widget->window() == m_editor.get())
            reached.append(widget);
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(reached, expected);
    for (QWidget *control : std::as_const(reached)) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).isEmpty(),
            qPrintable(QLatin1StringView(control->metaObject()->className()) + u' '
                + control->objectName()));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(m_editor->Preview->replyView())
                 ->text(QAccessible::Name),
        QStringLiteral("In Tolvane's reply view"));
    // A fixed choice is named by what it shows; its label comes by the label relation.
    for (QComboBox *box : {m_editor->LineEndBox, m_editor->EncodingBox})
        QVERIFY(
            !QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label).isEmpty());
}

void TestPlanEditor::keysOfTheEditorsWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QByteArray>("onDisk");
    // The preview's reply view has a Ctrl+S of its own, which must not make the key ambiguous.
    QTest::newRow("Ctrl+S saves") << int(Qt::Key_S) << int(Qt::ControlModifier) << true
                                  << QByteArray("Hello\r\nz");
    QTest::newRow("Escape asks, then closes")
        << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << QByteArray("Hello\r\n");
}

void TestPlanEditor::keysOfTheEditorsWindow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, stillOpen);
    QFETCH(QByteArray, onDisk);
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n");
    openEditor();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    // Asked for only by the Escape row; Ctrl+S has saved the change and must raise no question.
    m_answer = UserMessages::SaveChoice::Discard;
    m_editor->TextEdit->setFocus();
    typeAtEnd(m_editor->TextEdit, QStringLiteral("z"));
    QTest::keyClick(m_editor->TextEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(m_editor->isVisible(), stillOpen);
    QTRY_COMPARE(contentOf(plan(QStringLiteral("ann.pln"))), onDisk);
    QTest::qWait(20);
    QCOMPARE(m_editor->isVisible(), stillOpen);
    QCOMPARE(m_questions.size(), stillOpen ? 0 : 1);
    QVERIFY(!m_editor->isModified());
    QVERIFY(m_messages.isEmpty());
}

void TestPlanEditor::textsFitAndTheLayoutFitsASmallScreen()
{
    // The long line is there to bring the one finding, and the second plan for the mark beside its
    // name.
    m_server->writePlan(QStringLiteral("ann.pln"), "Hello\r\n" + QByteArray(300, 'x') + "\r\n");
    m_server->writePlan(QStringLiteral("defaults.pln"), "Ask for a name.\r\n");
    openEditor();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    // The offscreen screen is a small one: the layout fits it whole, without
    // the scroll area a window gets whose layout needs more.
    QVERIFY(m_editor->minimumSizeHint().width() < m_editor->screen()->availableGeometry().width());
    QVERIFY(!m_editor->findChild<QScrollArea *>());
    QVERIFY(m_editor->LineEndBox->width() >= m_editor->LineEndBox->sizeHint().width());
    // A finding, and the mark of defaults.pln, are longer than their lists are
    // wide; they wrap, and no part of them is out of sight.
    QCOMPARE(m_editor->FindingList->count(), 1);
    QCOMPARE(m_editor->PlanList->count(), 2);
    for (QListWidgetItem *longest : {m_editor->FindingList->item(0), m_editor->PlanList->item(1)}) {
        QListWidget *list = longest->listWidget();
        const QRect item = list->visualItemRect(longest);
        // The item's right edge inside the viewport means that nothing needs sideways scrolling,
        // and a height above one line of the font means that the text was wrapped.
        QVERIFY2(item.right() <= list->viewport()->width(),
            qPrintable(list->objectName() + u' ' + QString::number(item.width())));
        QVERIFY(item.height() > list->fontMetrics().height());
    }
}

QTEST_MAIN(TestPlanEditor)
#include "tst_planeditor.moc"
