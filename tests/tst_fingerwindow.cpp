/*
 * Drives a real TForm1 against a loopback FingerFixture and compares what the boxes, reply area,
 * timer and messages show with what the server received. Qt Test calls init and cleanup around
 * each test and data row, so each starts with its own settings, message list and listening server.
 * A test writes any special settings before FormCreate, starts a query, then spins the event loop
 * until BFinger is enabled again or the expected message arrives. User messages land in m_messages
 * through the sink, where a test can compare their text.
 */
#include "client/FingerQuery.h"
#include "core/ProgramState.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "sockets/ClientSocket.h"
#include "tst_peers.h"
#include "tst_windowsupport.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <optional>

// The query as the window runs it: its boxes, button, reply area, history and
// timer, and the command-line start.
class TestFingerWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLineFingerAddressRunsQuery();
    void invalidFingerAddressIsRefused();
    void fingerButtonClearsThenShowsPlainText();
    void timeOutFromSettings();
    void hostBoxNamesThePort_data();
    void hostBoxNamesThePort();
    void refusedConnectionEndsAtOnce();

private:
    void writeIni(const QByteArray &content);
    QStringList memoItems(const TForm1 &form) const;

    std::optional<FreshUser> m_user;
    std::unique_ptr<FingerFixture> m_server;
    QStringList m_messages;
};

void TestFingerWindow::init()
{
    // Must come first, since writeIni dereferences m_user.
    m_user.emplace();
    QVERIFY(m_user->isValid());
    writeIni("[parameters]\n");
    m_messages.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_server = std::make_unique<FingerFixture>();
    QVERIFY(m_server->listen());
}

void TestFingerWindow::cleanup()
{
    m_server.reset();
    // The sink holds this object's pointer and appends to m_messages, so it is taken out again
    // after each test.
    UserMessages::setMessageSink({});
    m_user.reset();
}

void TestFingerWindow::writeIni(const QByteArray &content)
{
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // runs on.
    QVERIFY(m_user->writeSettings(content));
}

QStringList TestFingerWindow::memoItems(const TForm1 &form) const
{
    QStringList items;
    for (int i = 0; i < form.CBMemo->count(); ++i)
        items << form.CBMemo->itemText(i);
    return items;
}

void TestFingerWindow::commandLineFingerAddressRunsQuery()
{
    m_server->reply = "Login: ann\r\n";
    const QString port = QString::number(m_server->port());
    SocketsLib::setHostResolverForTesting([](const QByteArray &name, uint32_t *address) {
        if (name != "gate")
            return 11001;
        *address = qToBigEndian(quint32(0x7F000001));
        return 0;
    });
    // Also runs when a failed check returns early, and covers the second resolver set further
    // down.
    const auto resolver = qScopeGuard([] { SocketsLib::setHostResolverForTesting({}); });
    TForm1 form;
    form.FormCreate({"finger://gate:" + port.toUtf8() + "/ann"});
    // The port is this query's, and shown with its host.
    QCOMPARE(form.CBHost->currentText(), QStringLiteral("gate:") + port);
    QCOMPARE(form.CBUser->currentText(), QStringLiteral("ann"));
    QVERIFY(!form.BFinger->isEnabled());
    // A running query shows over the reply area.
    QVERIFY(form.EMemo->queryRunning());
    QCOMPARE(form.EMemo->viewport()->cursor().shape(), Qt::BusyCursor);
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QVERIFY(!form.EMemo->queryRunning());
    // "Login: ann" is 10 bytes, and CR LF makes 12.
    QCOMPARE(form.EMemo->accessibleDescription(), QStringLiteral("Reply complete: 12 bytes."));
    QCOMPARE(m_server->requests, QList<QByteArray> {"ann\r\n"});
    // The LF splits the reply into "Login: ann\r" and an empty last line; the stored line keeps
    // its CR, which the text on screen does not show.
    QCOMPARE(form.EMemo->lines().lineCount(), 2);
    QCOMPARE(form.EMemo->lines().line(0), ShortText("Login: ann\r"));
    // The first block is on the screen at once, not after the redraw delay.
    QCOMPARE(form.EMemo->toPlainText(), QStringLiteral("Login: ann\n"));
    QVERIFY(memoItems(form).contains(QStringLiteral("ann@gate:") + port));
    QVERIFY(m_messages.isEmpty());

    // The same host typed without the port asks port 79; the look-up fails
    // here, so that nothing connects to a fixed port.
    SocketsLib::setHostResolverForTesting([](const QByteArray &, uint32_t *) { return 11001; });
    form.CBHost->setEditText(QStringLiteral("gate"));
    form.BFingerClick();
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(form.Query()->lastHost(), ShortText("gate"));
    QCOMPARE(form.Query()->lastPort(), uint16_t(79));
    // Still the one connection of the first query.
    QCOMPARE(m_server->connections, 1);
    form.close();
}

void TestFingerWindow::invalidFingerAddressIsRefused()
{
    TForm1 form;
    // %0d%0a stands for CR LF, which would put "root" on a second request line.
    form.FormCreate({"finger://127.0.0.1/ann%0d%0aroot"});
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.front().contains(QStringLiteral("line break")));
    QVERIFY(form.BFinger->isEnabled());
    QVERIFY(form.CBHost->currentText().isEmpty());
    // The fixture counts connections from the event loop, so without this wait the count would be
    // 0 even if a query had started.
    QTest::qWait(100);
    QCOMPARE(m_server->connections, 0);
    form.close();
}

void TestFingerWindow::fingerButtonClearsThenShowsPlainText()
{
    // The tags and the entity must appear as typed, not be rendered as HTML.
    m_server->reply = "<b>bold</b> &amp;\r\n";
    TForm1 form;
    form.FormCreate({});
    // The host box names no port here, so the fixture's system-picked port is set on the query
    // itself.
    form.Query()->setPort(m_server->port());
    form.ShowReply("old reply\n", 10);
    form.CBHost->setEditText(QStringLiteral("127.0.0.1"));
    form.CBUser->setEditText(QStringLiteral("ann"));
    form.BFinger->click();
    // Checked before the event loop runs again, so the click itself must have cleared the old
    // reply.
    QCOMPARE(form.EMemo->lines().lineCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    // The redraw can lag behind the stored lines, so it is brought up to date before the screen
    // text is compared.
    form.EMemo->refresh();
    QCOMPARE(form.EMemo->toPlainText(), QStringLiteral("<b>bold</b> &amp;\n"));
    QCOMPARE(m_server->requests, QList<QByteArray> {"ann\r\n"});
    QVERIFY(!form.Timer1->isCounting());
    form.close();
}

void TestFingerWindow::timeOutFromSettings()
{
    // Replaces the settings from init, and has to precede FormCreate; 1 second becomes the 1000 ms
    // interval checked below.
    writeIni("[parameters]\ntimeout=1\n");
    m_server->mode = FingerFixture::Mode::Silent;
    TForm1 form;
    form.FormCreate({});
    QCOMPARE(form.Timer1->interval(), 1000);
    form.Query()->setPort(m_server->port());
    form.CBHost->setEditText(QStringLiteral("127.0.0.1"));
    form.BFinger->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList {QStringLiteral("Time out!")}, 5000);
    QVERIFY(form.BFinger->isEnabled());
    QVERIFY(!form.ClientSocket->Connected());
    // With no user typed the request is a bare line end. Its arrival shows that the time-out
    // struck while waiting for the reply, not while connecting.
    QCOMPARE(m_server->requests, QList<QByteArray> {"\r\n"});
    form.close();
}

void TestFingerWindow::hostBoxNamesThePort_data()
{
    // Rows carry only the address family, because the port is not known until a fixture listens.
    QTest::addColumn<bool>("ipv6");
    QTest::newRow("127.0.0.1:port") << false;
    QTest::newRow("[::1]:port") << true;
}

void TestFingerWindow::hostBoxNamesThePort()
{
    QFETCH(bool, ipv6);
    if (ipv6) {
        // Takes the place of the IPv4 fixture that init started.
        m_server = std::make_unique<FingerFixture>();
        if (!m_server->listen(QHostAddress(QHostAddress::LocalHostIPv6)))
            QSKIP("No IPv6 loopback here");
    }
    m_server->reply = "here\r\n";
    // The brackets keep the colons of the IPv6 address apart from the one before the port.
    const QString host = (ipv6 ? QStringLiteral("[::1]:") : QStringLiteral("127.0.0.1:"))
        + QString::number(m_server->port());
    TForm1 form;
    form.FormCreate({});
    form.CBHost->setEditText(host);
    form.CBUser->setEditText(QStringLiteral("ann"));
    form.BFinger->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_server->requests, QList<QByteArray> {"ann\r\n"});
    QCOMPARE(form.EMemo->lines().line(0), ShortText("here\r"));
    // Recorded as typed.
    QCOMPARE(form.CBHost->itemText(form.CBHost->count() - 1), host);
    QCOMPARE(memoItems(form).last(), QStringLiteral("ann@") + host);
    form.close();
}

// A refused connection says so at once, not "Time out!" after the time-out.
void TestFingerWindow::refusedConnectionEndsAtOnce()
{
    // Read while the server still listens; once it is destroyed, connecting to this port is
    // refused.
    const uint16_t closedPort = m_server->port();
    m_server.reset();
    // Far longer than the 5 second wait below, so the button cannot come back in time through the
    // time-out.
    writeIni("[parameters]\ntimeout=30\n");
    TForm1 form;
    form.FormCreate({});
    form.CBHost->setEditText(QStringLiteral("127.0.0.1:") + QString::number(closedPort));
    form.BFinger->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(
        m_messages, QStringList {QStringLiteral("Error 10061 (Connection refused) connecting")});
    QVERIFY(!form.Timer1->isCounting());
    QVERIFY(!form.ClientSocket->Connected());
    form.close();
}

// The form's widgets need a QApplication, so the guiless main would not do.
QTEST_MAIN(TestFingerWindow)
#include "tst_fingerwindow.moc"
