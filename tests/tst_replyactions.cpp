#include "client/FingerQuery.h"
#include "client/ReplyRecord.h"
#include "core/ProgramState.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "sockets/ClientSocket.h"
#include "tst_peers.h"
#include "tst_windowsupport.h"
#include "window/RawBytesDialog.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <memory>
#include <optional>

// The reply area's gestures in the window: fingering a name of a user list,
// following links, stopping a query, saving the received bytes and the raw view.
class TestReplyActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so rows share no server, directory or collected message.
    void init();
    void cleanup();

    void controlDoubleClickFingersNameOnSameHostAndPort();
    void plainDoubleClickOnlySelects();
    void contextMenuFingersName_data();
    void contextMenuFingersName();
    void controlEnterFingersNameAtCursor();
    void noGestureWhileQueryRuns();
    void linkClicks_data();
    void linkClicks();
    void controlDoubleClickOnLinkFollowsOnce();
    void followedLinkNamesItsPort_data();
    void followedLinkNamesItsPort();
    void linksTakeANewPalette();
    void escapeStopsQuery();
    void stopDuringSlowLookUp_data();
    void stopDuringSlowLookUp();
    void saveKeepsReceivedBytes();
    void saveFailureIsReported();
    void recordKeepsAtMostItsLimit();
    void saveShortcutAfterMenuOnEmptyArea();
    void rawBytesShowsReceivedBytes();
    void rawRowFormat_data();
    void rawRowFormat();
    void gesturesThatQueryLeaveTheirHandlers_data();
    void gesturesThatQueryLeaveTheirHandlers();
    void everyMenuActionLeavesTheWindowWhole_data();
    void everyMenuActionLeavesTheWindowWhole();

private:
    static const QByteArray UserList;
    // A window that has run one query to the fixture and shows its reply.
    std::unique_ptr<TForm1> formWithReply(const QByteArray &reply, const QByteArray &user = {});
    // The middle of the first character of text in the reply area, in viewport coordinates.
    static QPoint pointOf(TReplyMemo *memo, const QString &text, int offset = 0);
    static int positionOf(TReplyMemo *memo, const QString &text);

    std::optional<FreshUser> m_user;
    std::unique_ptr<FingerFixture> m_server;
    // Filled by the message sink from init. Tests in which nothing may go wrong end by checking
    // that it stayed empty.
    QStringList m_messages;
    QList<QUrl> m_opened;
    // What the save file chooser answers. The hook reads it at the moment it is called, so a test
    // must set it before it triggers a save; until then it is empty.
    QString m_savePath;
};

// The tests lean on this layout: ann and bob start their lines, while Ann, Smith and Jones stand
// further along, and Tty belongs to the heading line.
const QByteArray TestReplyActions::UserList = "Login    Name          Tty\r\n"
                                              "ann      Ann Smith     pts/0\r\n"
                                              "bob      Bob Jones     pts/1\r\n";

void TestReplyActions::init()
{
    m_user.emplace();
    QVERIFY(m_user->isValid());
    QVERIFY(m_user->writeSettings("[parameters]\ntimeout=2\n"));
    m_messages.clear();
    m_opened.clear();
    m_savePath.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    TReplyMemo::setUrlOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
    TReplyMemo::setSaveFileChooser([this](QWidget *, const QString &) { return m_savePath; });
    m_server = std::make_unique<FingerFixture>();
    QVERIFY(m_server->listen());
}

void TestReplyActions::cleanup()
{
    m_server.reset();
    UserMessages::setMessageSink({});
    TReplyMemo::setUrlOpener({});
    TReplyMemo::setSaveFileChooser({});
    m_user.reset();
}

std::unique_ptr<TForm1> TestReplyActions::formWithReply(
    const QByteArray &reply, const QByteArray &user)
{
    m_server->reply = reply;
    auto form = std::make_unique<TForm1>();
    form->FormCreate({"finger://127.0.0.1:" + QByteArray::number(m_server->port()) + "/" + user});
    if (!QTest::qWaitFor([&] { return form->BFinger->isEnabled(); }, 5000))
        return nullptr;
    // Callers look up text and pixel positions straight after this, so the document has to show
    // the whole reply by now.
    form->EMemo->refresh();
    return form;
}

// Takes the first match in the document, and upper and lower case count: in UserList, ann finds
// the login name at the start of the line and Ann the full name beside it.
int TestReplyActions::positionOf(TReplyMemo *memo, const QString &text)
{
    return memo->document()->find(text, 0, QTextDocument::FindCaseSensitively).selectionStart();
}

// cursorRect gives the thin caret to the left of a character, so half the width of an x is added
// to land inside the character itself. The offset counts characters: bob with offset 1 gives a
// point in the o, well away from the edges of the word.
QPoint TestReplyActions::pointOf(TReplyMemo *memo, const QString &text, int offset)
{
    QTextCursor cursor(memo->document());
    cursor.setPosition(positionOf(memo, text) + offset);
    const QRect rect = memo->cursorRect(cursor);
    return QPoint(rect.left() + memo->fontMetrics().horizontalAdvance(u'x') / 2, rect.center().y());
}

void TestReplyActions::controlDoubleClickFingersNameOnSameHostAndPort()
{
    const auto form = formWithReply(UserList);
    QVERIFY(form);
    QCOMPARE(m_server->requests, QList<QByteArray> {"\r\n"});
    // What the boxes and the typed port say now does not matter: the name
    // belongs to the host and port its reply came from.
    form->CBHost->setEditText(QStringLiteral("elsewhere.invalid"));
    // If the query used either of these, the second request would not reach the fixture and the
    // wait below would run out.
    form->Query()->setPort(9);
    QTest::mouseDClick(form->EMemo->viewport(), Qt::LeftButton, Qt::ControlModifier,
        pointOf(form->EMemo, QStringLiteral("bob"), 1));
    // value(1) answers an empty array as long as there is no second request, so the comparison can
    // be repeated without reaching past the end of the list.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), QByteArray("bob\r\n"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    // The host box names the port, as the address given at start did.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    QCOMPARE(form->CBHost->currentText(), host);
    QCOMPARE(form->CBUser->currentText(), QStringLiteral("bob"));
    QCOMPARE(form->CBMemo->findText(QStringLiteral("bob@") + host) >= 0, true);
    QVERIFY(m_messages.isEmpty());
}

void TestReplyActions::plainDoubleClickOnlySelects()
{
    const auto form = formWithReply(UserList);
    QVERIFY(form);
    QTest::mouseDClick(form->EMemo->viewport(), Qt::LeftButton, Qt::NoModifier,
        pointOf(form->EMemo, QStringLiteral("bob"), 1));
    QCOMPARE(form->EMemo->textCursor().selectedText(), QStringLiteral("bob"));
    // A Ctrl+double-click on a word that does not start its line fingers nothing either.
    QTest::mouseDClick(form->EMemo->viewport(), Qt::LeftButton, Qt::ControlModifier,
        pointOf(form->EMemo, QStringLiteral("Jones"), 1));
    // That no query follows can only be shown by giving one time to arrive. The single connection
    // is the one formWithReply made.
    QTest::qWait(200);
    QCOMPARE(m_server->connections, 1);
}

void TestReplyActions::contextMenuFingersName_data()
{
    QTest::addColumn<QString>("at"); // where the menu opens
    QTest::addColumn<QString>("select"); // selected first, if any
    QTest::addColumn<QByteArray>("request"); // empty: Finger This Name is disabled
    QTest::newRow("on a name") << QStringLiteral("ann") << QString() << QByteArray("ann\r\n");
    // A selected word wins over the place of the menu: it opens on Ann, which does not start its
    // line, yet Smith is asked for.
    QTest::newRow("selected word")
        << QStringLiteral("Ann") << QStringLiteral("Smith") << QByteArray("Smith\r\n");
    QTest::newRow("on another word") << QStringLiteral("Smith") << QString() << QByteArray();
    QTest::newRow("on a heading") << QStringLiteral("Tty") << QString() << QByteArray();
    // A selection with a space in it is not taken as a name, so there is nothing to ask for.
    QTest::newRow("selection of two words")
        << QStringLiteral("Ann") << QStringLiteral("Ann Smith") << QByteArray();
}

void TestReplyActions::contextMenuFingersName()
{
    QFETCH(QString, at);
    QFETCH(QString, select);
    QFETCH(QByteArray, request);
    const auto form = formWithReply(UserList);
    QVERIFY(form);
    // Selected before the menu is made, because the states of its actions are checked against this
    // selection right after createReplyMenu.
    if (!select.isEmpty())
        form->EMemo->setTextCursor(form->EMemo->document()->find(select));
    // The caller owns the menu it gets. It is not shown here; its actions are read and triggered
    // directly, and the tests further down open it for real.
    std::unique_ptr<QMenu> menu(form->EMemo->createReplyMenu(pointOf(form->EMemo, at)));
    // A separator is an action with an empty text, so the empty strings stand for separators and
    // the comparison fixes their places too.
    const QStringList texts {QStringLiteral("&Copy"), QStringLiteral("Select &All"), QString(),
        QStringLiteral("&Save Reply As..."), QStringLiteral("Show &Raw Bytes"), QString(),
        QStringLiteral("&Finger This Name"), QString(), QStringLiteral("&Watch This Plan")};
    QStringList shown;
    for (const QAction *action : menu->actions())
        shown << action->text();
    QCOMPARE(shown, texts);
    // The two states are independent: with Ann Smith selected, Copy is enabled and Finger This
    // Name is not.
    QCOMPARE(form->EMemo->CopyAction->isEnabled(), !select.isEmpty());
    QCOMPARE(form->EMemo->FingerNameAction->isEnabled(), !request.isEmpty());
    if (request.isEmpty())
        return;
    form->EMemo->FingerNameAction->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), request, 5000);
}

void TestReplyActions::controlEnterFingersNameAtCursor()
{
    const auto form = formWithReply(UserList);
    QVERIFY(form);
    QTextCursor cursor = form->EMemo->textCursor();
    // Just after the name still counts, as a text cursor sits there after a word.
    cursor.setPosition(positionOf(form->EMemo, QStringLiteral("ann")) + 3);
    form->EMemo->setTextCursor(cursor);
    QTest::keyClick(form->EMemo, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), QByteArray("ann\r\n"), 5000);
}

void TestReplyActions::noGestureWhileQueryRuns()
{
    const auto form = formWithReply(UserList);
    QVERIFY(form);
    // In this mode the fixture takes the connection but sends no reply, so the second query is
    // still running when the name is fingered.
    m_server->mode = FingerFixture::Mode::Silent;
    form->BFinger->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 5000);
    // The silent server sends no list, so one is put into the area by hand; the name asked for
    // next is then really there.
    form->ShowReply(UserList.constData(), int(UserList.size()));
    form->EMemo->refresh();
    // Called directly and not through a click, so the refusal has to come from FingerReplyName
    // itself and not from a disabled menu entry.
    form->FingerReplyName(QStringLiteral("ann"));
    QTest::qWait(100);
    QCOMPARE(m_server->connections, 2);
    // A refused name must leave the boxes alone as well: the user box still holds the empty user
    // of the first query.
    QCOMPARE(form->CBUser->currentText(), QString());
}

void TestReplyActions::linkClicks_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("clickAt"); // the text whose first character is clicked
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("opens"); // the URL handed to the desktop, if any
    QTest::addColumn<bool>("queries"); // a finger query to the fixture

    // The data function runs before init has made a server, so the port is not known yet;
    // linkClicks puts it in the place of %1.
    const QString finger = QStringLiteral("finger://127.0.0.1:%1/ann");
    QTest::newRow("finger, Ctrl+click")
        << finger << QStringLiteral("ann") << true << QString() << true;
    // The very first character is the edge of the link and must count as part of it.
    QTest::newRow("finger, first character")
        << finger << QStringLiteral("finger") << true << QString() << true;
    QTest::newRow("finger, plain click")
        << finger << QStringLiteral("ann") << false << QString() << false;
    for (const char *scheme : {"http", "https", "gopher", "gemini"}) {
        const QString url = QLatin1String(scheme) + QStringLiteral("://site.example/page");
        QTest::addRow("%s, Ctrl+click", scheme)
            << QStringLiteral("see ") + url + QStringLiteral(".") << QStringLiteral("page") << true
            << url << false;
        QTest::addRow("%s, plain click", scheme)
            << QStringLiteral("see ") + url << QStringLiteral("page") << false << QString()
            << false;
    }
    // The click lands on the full stop directly behind the x, the first place that is outside the
    // link again.
    QTest::newRow("after the link") << QStringLiteral("see http://site.example/x. Then")
                                    << QStringLiteral(". Then") << true << QString() << false;
    // An address whose scheme is not among the followed ones is plain text: nothing is opened and
    // nothing is asked.
    QTest::newRow("other scheme") << QStringLiteral("ftp://site.example/x")
                                  << QStringLiteral("site") << true << QString() << false;
}

void TestReplyActions::linkClicks()
{
    QFETCH(QString, line);
    QFETCH(QString, clickAt);
    QFETCH(bool, control);
    QFETCH(QString, opens);
    QFETCH(bool, queries);
    // Only the finger rows hold a place for the port. The others skip arg, which prints a warning
    // when the text has no place marker.
    line = line.contains(u'%') ? line.arg(m_server->port()) : line;
    // The first query asks for carol, so the request for ann can only come from the link.
    const auto form = formWithReply(line.toUtf8() + "\r\n", "carol");
    QVERIFY(form);
    // The link is drawn as one, the text stays the reply's.
    QCOMPARE(form->EMemo->document()->firstBlock().text(), line);
    QTest::mouseClick(form->EMemo->viewport(), Qt::LeftButton,
        control ? Qt::ControlModifier : Qt::NoModifier, pointOf(form->EMemo, clickAt));
    if (queries) {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), QByteArray("ann\r\n"), 5000);
    } else {
        QTest::qWait(100);
        QCOMPARE(m_server->connections, 1);
    }
    // Compared for each row, so a finger link that was handed to the desktop in addition to its
    // query would fail here too.
    QCOMPARE(m_opened, opens.isEmpty() ? QList<QUrl> {} : QList<QUrl> {QUrl(opens)});
}

// The gesture for a name, made on a link by habit: one page opened, not two.
void TestReplyActions::controlDoubleClickOnLinkFollowsOnce()
{
    const auto form = formWithReply("see http://site.example/page\r\n");
    QVERIFY(form);
    const QPoint at = pointOf(form->EMemo, QStringLiteral("page"));
    // As the platform delivers a double-click: press, release, press, double-click, release.
    QWidget *viewport = form->EMemo->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    // From here on the events belong to the double-click. The click above has already opened the
    // page, and none of these may open it again.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(m_opened, QList<QUrl> {QUrl(QStringLiteral("http://site.example/page"))});
    // The next click is a click again.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at, 1000);
    QCOMPARE(m_opened.size(), 2);
}

void TestReplyActions::followedLinkNamesItsPort_data()
{
    QTest::addColumn<QString>("address"); // where the link's server listens
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hostBox");
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1")
                          << QStringLiteral("finger://127.0.0.1:%1/ann")
                          << QStringLiteral("127.0.0.1:%1");
    // An IPv6 address has colons of its own, so the brackets are needed to tell it from the port,
    // in the link as well as in the host box.
    QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("finger://[::1]:%1/ann")
                          << QStringLiteral("[::1]:%1");
}

// The window started on another port of the same host: Finger pressed again
// after the link, and the query picked from the memo list, still ask the
// server the link named.
void TestReplyActions::followedLinkNamesItsPort()
{
    QFETCH(QString, address);
    QFETCH(QString, link);
    QFETCH(QString, hostBox);
    // A second server on a port of its own, beside the one the window started with. A query that
    // lost the link's port would go to m_server or nowhere, and not arrive here.
    FingerFixture linked;
    linked.reply = "Ann's plan\r\n";
    QVERIFY(linked.listen(QHostAddress(address)));
    link = link.arg(linked.port());
    hostBox = hostBox.arg(linked.port());
    const auto form = formWithReply("see " + link.toUtf8() + "\r\n");
    QVERIFY(form);
    QTest::mouseClick(form->EMemo->viewport(), Qt::LeftButton, Qt::ControlModifier,
        pointOf(form->EMemo, QStringLiteral("ann")));
    QTRY_COMPARE_WITH_TIMEOUT(linked.requests.size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    QCOMPARE(form->CBHost->currentText(), hostBox);
    QCOMPARE(form->CBUser->currentText(), QStringLiteral("ann"));

    // Pressed with the boxes just as the link left them, so the port has to come from the text in
    // the host box or from what the window remembers of the link.
    form->BFinger->click();
    QTRY_COMPARE_WITH_TIMEOUT(linked.requests.size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    // A wrong host is typed first, so only the picked memo entry can lead the third query back to
    // the linked server.
    form->CBHost->setEditText(QStringLiteral("elsewhere.invalid"));
    const int memo = form->CBMemo->findText(QStringLiteral("ann@") + hostBox);
    QVERIFY(memo >= 0);
    form->CBMemoChange(memo);
    form->BFinger->click();
    // The accept lists the connection before its line has come.
    QTRY_COMPARE_WITH_TIMEOUT(linked.requests.value(2), QByteArray("ann\r\n"), 5000);
    // One request each from the link, the button and the memo entry. m_server has just the
    // connection from the start of the window.
    QCOMPARE(linked.requests, QList<QByteArray>(3, "ann\r\n"));
    QCOMPARE(m_server->connections, 1);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

// A palette that comes after the reply (the desktop switched to a dark
// theme) colours the links already drawn.
void TestReplyActions::linksTakeANewPalette()
{
    const auto form = formWithReply("see finger://gate/ann and http://site.example/\r\n");
    QVERIFY(form);
    QPalette dark = form->palette();
    dark.setColor(QPalette::Base, QColor(25, 25, 25));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(120, 180, 255));
    form->setPalette(dark);
    // The look of the links is laid over the text as extra formats of the block's layout, so it is
    // read from there; the document's own character formats would not show it.
    const QList<QTextLayout::FormatRange> formats
        = form->EMemo->document()->firstBlock().layout()->formats();
    // One range for each of the two links in the line; the words between them have none.
    QCOMPARE(formats.size(), 2);
    for (const QTextLayout::FormatRange &range : formats) {
        QCOMPARE(range.format.foreground().color(), QColor(120, 180, 255));
        QVERIFY(range.format.fontUnderline());
    }
}

void TestReplyActions::escapeStopsQuery()
{
    m_server->mode = FingerFixture::Mode::Silent;
    // Started without an address, so no query runs until the button is clicked, and the port has
    // to be set by hand.
    TForm1 form;
    form.FormCreate({});
    // Escape is sent to the window as a key, and shortcuts work only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Query()->setPort(m_server->port());
    form.CBHost->setEditText(QStringLiteral("127.0.0.1"));
    form.BFinger->click();
    // Also guards the write below: lastPeer is null until the server has accepted the connection.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->lastPeer(), 5000);
    m_server->lastPeer()->write("partial");
    // The seven bytes of "partial" must be in before Escape is pressed, or the stopped query would
    // have no text to keep.
    QTRY_COMPARE_WITH_TIMEOUT(form.EMemo->received().size(), qint64(7), 5000);
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.BFinger->isEnabled());
    QVERIFY(!form.ClientSocket->Connected());
    QCOMPARE(form.EMemo->lines().lineCount(), 3);
    // What had arrived stays, and the note gets a line of its own although "partial" came without
    // a line end.
    QCOMPARE(form.EMemo->lines().line(0), ShortText("partial"));
    QCOMPARE(form.EMemo->lines().line(1), ShortText("Query stopped."));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->disconnections, 1, 5000);
    // The time-out does not follow, and a second Escape does nothing.
    QTest::keyClick(&form, Qt::Key_Escape);
    QTest::qWait(2500);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(form.EMemo->lines().lineCount(), 3);
}

void TestReplyActions::stopDuringSlowLookUp_data()
{
    QTest::addColumn<int>("answer"); // the late answer: 0 (found) or a look-up error
    QTest::newRow("found late") << 0;
    QTest::newRow("not found late") << SocketsLib::WSAHOST_NOT_FOUND;
}

void TestReplyActions::stopDuringSlowLookUp()
{
    QFETCH(int, answer);
    SocketsLib::setHostResolverForTesting([answer](const QByteArray &, uint32_t *address) {
        QThread::msleep(600);
        *address = qToBigEndian(uint32_t(0x7F000001));
        return answer;
    });
    // A failing check returns from the function at once; the guard puts the normal resolver back
    // in that case too, so later tests are not slowed down.
    const auto restore = qScopeGuard([] { SocketsLib::setHostResolverForTesting({}); });
    TForm1 form;
    form.FormCreate({});
    form.Query()->setPort(m_server->port());
    form.CBHost->setEditText(QStringLiteral("slow.example"));
    // Must be set before the click, which does not return until the look-up has ended. The timer
    // fires from the event loop that runs in the meantime.
    QTimer::singleShot(100, &form, [&] { form.StopAction->trigger(); });
    form.BFinger->click();
    // Finger returns once the late answer came; the stopped query stays ended.
    QVERIFY(form.BFinger->isEnabled());
    QCOMPARE(form.EMemo->lines().line(0), ShortText("Query stopped."));
    // Time for a connection or a message that the late answer might still cause.
    QTest::qWait(300);
    QCOMPARE(m_server->connections, 0);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

void TestReplyActions::saveKeepsReceivedBytes()
{
    // More than the reply area keeps, with bytes it shows otherwise.
    QByteArray reply("head\0\xff\xfe\x1b[2J\r\n", 12);
    for (int i = 0; i < 300; ++i)
        reply += "line " + QByteArray::number(i) + "\r\n";
    reply += QByteArray(600, 'x');
    // Past what the record holds in memory: the rest goes through its file.
    reply += QByteArray(ReplyRecord::MemoryLimit, 'y') + "end";
    const auto form = formWithReply(reply);
    QVERIFY(form);
    QCOMPARE(form->EMemo->received().size(), qint64(reply.size()));
    QCOMPARE(form->EMemo->received().read(reply.size() - 5, 10), QByteArray("yyend"));
    m_savePath = m_user->filePath(QStringLiteral("saved.txt"));
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_savePath), 2000);
    QFile saved(m_savePath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), reply);
    QVERIFY(m_messages.isEmpty());
}

void TestReplyActions::saveFailureIsReported()
{
    const auto form = formWithReply("ann\r\n");
    QVERIFY(form);
    m_savePath = m_user->filePath(QStringLiteral("missing/dir/saved.txt"));
    form->EMemo->SaveAction->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 2000);
    QVERIFY2(m_messages.front().startsWith(QStringLiteral("I can not save the reply to ")),
        qPrintable(m_messages.front()));
    QVERIFY(!QFile::exists(m_savePath));
}

// Ctrl+S belongs to the window: a context menu opened on the empty reply
// area, where Save Reply As... is greyed, does not leave it dead afterwards.
// A server that never stops sending fills no more of the temporary directory
// than the limit; what was kept is said to be only a part.
void TestReplyActions::recordKeepsAtMostItsLimit()
{
    const qint64 limit = 3 * ReplyRecord::MemoryLimit; // beyond memory, in the file
    ReplyRecord record(nullptr, limit);
    record.start();
    const QByteArray block(int(ReplyRecord::MemoryLimit) / 2 + 7, 'x');
    for (int i = 0; i < 10; ++i)
        record.append(block.constData(), int(block.size()));
    QCOMPARE(record.size(), limit);
    QVERIFY(record.incomplete());
    QCOMPARE(record.read(limit - 1, 10), QByteArray("x"));
    const QString saved = m_user->filePath(QStringLiteral("kept"));
    QCOMPARE(record.saveTo(saved), QString());
    QCOMPARE(QFileInfo(saved).size(), limit);
    // The next reply is kept again.
    record.start();
    record.append("ann", 3);
    QVERIFY(!record.incomplete());
    QCOMPARE(record.size(), 3);
}

void TestReplyActions::saveShortcutAfterMenuOnEmptyArea()
{
    m_server->reply = "ann\r\n";
    TForm1 form;
    form.FormCreate({});
    QVERIFY(QTest::qWaitForWindowActive(&form));
    {
        const std::unique_ptr<QMenu> menu(form.EMemo->createReplyMenu(QPoint(5, 5)));
        QVERIFY(!form.EMemo->SaveAction->isEnabled());
    }
    form.Query()->setPort(m_server->port());
    form.CBHost->setEditText(QStringLiteral("127.0.0.1"));
    form.BFinger->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(form.EMemo->received().size(), qint64(5));
    m_savePath = m_user->filePath(QStringLiteral("saved.txt"));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_savePath), 2000);
    QFile saved(m_savePath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("ann\r\n"));
}

void TestReplyActions::rawBytesShowsReceivedBytes()
{
    // The length is given because the zero byte would end the text early. These 6 bytes and twenty
    // z make 26, that is one full row of 16 and one of 10.
    const QByteArray reply("Hi\0\xff\r\n", 6);
    const auto form = formWithReply(reply + QByteArray(20, 'z'));
    QVERIFY(form);
    form->EMemo->RawBytesAction->trigger();
    // The dialog may come up only after trigger has returned, so it is waited for and not asked
    // for at once.
    QTRY_VERIFY_WITH_TIMEOUT(form->EMemo->rawBytesDialog(), 2000);
    TRawBytesDialog *dialog = form->EMemo->rawBytesDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->summary(), QStringLiteral("26 bytes received"));
    const QAbstractItemModel *model = dialog->list()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(),
        RawBytesModel::formatRow(0, (reply + QByteArray(20, 'z')).left(16)));
    dialog->list()->selectAll();
    // Each selected row ends in a line break, the last one included.
    QCOMPARE(dialog->selectedText(),
        model->index(0, 0).data().toString() + u'\n' + model->index(1, 0).data().toString()
            + u'\n');
    // A new query empties it, and its bytes come in as they arrive.
    m_server->reply = "abc";
    form->BFinger->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->summary(), QStringLiteral("3 bytes received"), 5000);
    // The same model pointer as before the new query: the open dialog has to refill its model and
    // not replace it.
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(model->index(0, 0).data().toString().endsWith(QStringLiteral("|abc|")));
}

void TestReplyActions::rawRowFormat_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("row");
    // Eight hex digits of offset, then sixteen bytes in hex with a wider gap after the eighth,
    // then the same bytes as text between bars.
    QTest::newRow("full row") << qint64(0) << QByteArray("0123456789abcdef")
                              << QStringLiteral(
                                     "00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  "
                                     "|0123456789abcdef|");
    // Eight bytes fill only the first half; the rest is padded so that the text starts in the same
    // column as in a full row. 00, ff, 7f, 0d and 0a become dots, while the space and the ~, the
    // two ends of the printable range, stand for themselves.
    QTest::newRow("controls and 8-bit bytes")
        << qint64(0x1230) << QByteArray("A\0\xff\x7f\r\n ~", 8)
        << QStringLiteral("00001230  41 00 ff 7f 0d 0a 20 7e                           "
                          "|A..... ~|");
}

void TestReplyActions::rawRowFormat()
{
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, row);
    QCOMPARE(RawBytesModel::formatRow(offset, bytes), row);
}

// How a gesture of the window is made, for the tests below.
enum class Gesture {
    MenuByMouse,
    MenuByKey,
    ControlEnterOnName,
    ControlEnterOnLink,
    ControlClickOnLink,
    EnterInHost,
    EnterInUser,
    FingerShortcut,
};

namespace {

// The reply area's own context menu, opened as a mouse or the Menu key opens it.
QMenu *openReplyMenu(TReplyMemo *memo, const QPoint &at, bool byKey)
{
    if (byKey) {
        // The Menu key opens the menu at the text cursor, so the cursor is first moved to the
        // place asked for, and the event then carries the cursor's own position.
        QTextCursor cursor(memo->document());
        cursor.setPosition(memo->cursorForPosition(at).position());
        memo->setTextCursor(cursor);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, memo->cursorRect().center(),
            memo->viewport()->mapToGlobal(memo->cursorRect().center()));
        QApplication::sendEvent(memo, &event);
    } else {
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, at, memo->viewport()->mapToGlobal(at), Qt::NoModifier);
        // A mouse event goes to the viewport, the widget that lies under the pointer, while the
        // keyboard one above goes to the memo, which has the focus.
        QApplication::sendEvent(memo->viewport(), &event);
    }
    // sendEvent returns only after the handler is done, so an opened menu is the active popup by
    // now. Without one the answer is null, which callers have to check.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Picks action in menu with the keyboard, as a user would: the menu runs the
// action from its own key handler. Answers whether the menu outlived that
// handler: a closed menu is freed later, from the event loop, never while it
// is still choosing (which corrupts the heap inside Qt, where the sanitizers
// do not look).
bool chooseFromMenu(QMenu *menu, QAction *action)
{
    // A QPointer becomes null by itself when its object is deleted, so it can be asked after the
    // key press without touching a menu that is gone.
    const QPointer<QMenu> alive(menu);
    // Return runs the active action, so without this line the key would have nothing to choose.
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    return !alive.isNull();
}

} // namespace

// A query started by a menu, a shortcut or a key runs after its handler has
// returned: its host-name look-up waits in an event loop of its own, which
// would otherwise free the menu that is still choosing. Every look-up here
// waits a moment, so that loop runs.
void TestReplyActions::gesturesThatQueryLeaveTheirHandlers_data()
{
    QTest::addColumn<int>("gesture");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("Finger This Name, mouse menu")
        << int(Gesture::MenuByMouse) << QByteArray("bob\r\n");
    QTest::newRow("Finger This Name, Menu key") << int(Gesture::MenuByKey) << QByteArray("bob\r\n");
    QTest::newRow("Ctrl+Enter on a name")
        << int(Gesture::ControlEnterOnName) << QByteArray("bob\r\n");
    QTest::newRow("Ctrl+Enter on a link")
        << int(Gesture::ControlEnterOnLink) << QByteArray("carol\r\n");
    QTest::newRow("Ctrl+click on a link")
        << int(Gesture::ControlClickOnLink) << QByteArray("carol\r\n");
    // The last three gestures change nothing in the boxes, so they ask again for ann, the user in
    // the address the window was started with.
    QTest::newRow("Enter in Host") << int(Gesture::EnterInHost) << QByteArray("ann\r\n");
    QTest::newRow("Enter in User") << int(Gesture::EnterInUser) << QByteArray("ann\r\n");
    QTest::newRow("Alt+F") << int(Gesture::FingerShortcut) << QByteArray("ann\r\n");
}

void TestReplyActions::gesturesThatQueryLeaveTheirHandlers()
{
    QFETCH(int, gesture);
    QFETCH(QByteArray, request);
    // Has to come before the gesture, as only warnings printed after this call make the test fail.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("deleted directly")));
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *address) {
        QThread::msleep(50);
        *address = qToBigEndian(uint32_t(0x7F000001));
        return 0;
    });
    const auto restore = qScopeGuard([] { SocketsLib::setHostResolverForTesting({}); });
    const QByteArray port = QByteArray::number(m_server->port());
    // Holds names to finger as well as a link to follow, so the same window serves all the
    // gestures. The link names the fixture's port, as carol would otherwise be asked for
    // elsewhere.
    m_server->reply = UserList + "see finger://names.example:" + port + "/carol\r\n";
    // Held by a pointer so that the window can be destroyed before the last checks are made.
    auto form = std::make_unique<TForm1>();
    form->FormCreate({"finger://names.example:" + port + "/ann"});
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    form->EMemo->refresh();
    TReplyMemo *memo = form->EMemo;
    const auto placeCursor = [&](const QString &text, int offset) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(positionOf(memo, text) + offset);
        memo->setTextCursor(cursor);
    };
    switch (Gesture(gesture)) {
    case Gesture::MenuByMouse:
    case Gesture::MenuByKey: {
        QMenu *menu = openReplyMenu(
            memo, pointOf(memo, QStringLiteral("bob"), 1), Gesture(gesture) == Gesture::MenuByKey);
        QVERIFY(menu);
        QVERIFY(memo->FingerNameAction->isEnabled());
        QVERIFY2(chooseFromMenu(menu, memo->FingerNameAction), "menu freed while choosing");
        break;
    }
    case Gesture::ControlEnterOnName:
        placeCursor(QStringLiteral("bob"), 1);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        break;
    case Gesture::ControlEnterOnLink:
        placeCursor(QStringLiteral("finger://"), 2);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        break;
    case Gesture::ControlClickOnLink:
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ControlModifier,
            pointOf(memo, QStringLiteral("carol")));
        break;
    case Gesture::EnterInHost:
        form->CBHost->setFocus();
        // The key goes to the line edit inside the box, as that is the widget a user types in.
        QTest::keyClick(form->CBHost->lineEdit(), Qt::Key_Return);
        break;
    case Gesture::EnterInUser:
        form->CBUser->setFocus();
        QTest::keyClick(form->CBUser->lineEdit(), Qt::Key_Return);
        break;
    case Gesture::FingerShortcut:
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), request, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    // The menu, closed and freed by now, is gone for good with the window.
    form.reset();
    // No event loop runs between here and the end of the test, so deletions put off until later
    // are carried out by hand. Anything freed twice or still open then comes to light in this test
    // and not in a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

// Every entry of the reply area's menu, chosen from the open menu.
void TestReplyActions::everyMenuActionLeavesTheWindowWhole_data()
{
    QTest::addColumn<QString>("entry");
    // The texts must match those of the menu to the letter, the & included; one that does not
    // leaves chosen null in the test, which then fails.
    for (const char *entry :
        {"&Copy", "Select &All", "&Save Reply As...", "Show &Raw Bytes", "&Finger This Name"})
        QTest::newRow(entry) << QString::fromLatin1(entry);
}

void TestReplyActions::everyMenuActionLeavesTheWindowWhole()
{
    QFETCH(QString, entry);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("deleted directly")));
    auto form = formWithReply(UserList);
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    TReplyMemo *memo = form->EMemo;
    // The selection serves two entries: Copy is enabled only when there is one, and Finger This
    // Name takes the selected word.
    memo->setTextCursor(memo->document()->find(QStringLiteral("bob")));
    QMenu *menu = openReplyMenu(memo, pointOf(memo, QStringLiteral("bob"), 1), false);
    QVERIFY(menu);
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == entry)
            chosen = action;
    QVERIFY(chosen && chosen->isEnabled());
    // For Save Reply As... the chooser answers the empty path left by init, and the last check
    // below wants no message to come of that.
    QVERIFY2(chooseFromMenu(menu, chosen), "menu freed while choosing");
    // Of the entries listed, only this one starts a query, so a second request is awaited for it
    // alone, while the window still exists.
    if (chosen == memo->FingerNameAction)
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.value(1), QByteArray("bob\r\n"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form->BFinger->isEnabled(), 5000);
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

// Widgets need a full QApplication, which this macro makes; the guiless kind of main would not do
// here.
QTEST_MAIN(TestReplyActions)
#include "tst_replyactions.moc"
