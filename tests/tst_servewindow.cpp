// The Finger server as the main window runs it: started by FormCreate on the
// settings' port, logging into the log opened at start, counted by the close
// question, restarted the way the Options button does, freed at close.
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "server/FingerServer.h"
#include "sockets/ServerSocket.h"
#include "tst_windowsupport.h"
#include "window/Umain.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/prctl.h>

// Every test writes its settings before it calls FormCreate, since the port and the enabled flag
// come from that file. The sinks installed by init capture this object, so cleanup has to replace
// them.
class TestServeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowServesAndCountsConnections();
    void disabledServerDoesNotListen();

private:
    void writeIni(const QByteArray &content);

    // Optional, so that init can build a new one for each test and cleanup can destroy it at a
    // fixed point.
    std::optional<FreshUser> m_user;
    QStringList m_messages;
    QStringList m_questions;
    uint16_t m_port = 0;
};

void TestServeWindow::init()
{
    m_user.emplace();
    QVERIFY(m_user->isValid());
    m_messages.clear();
    m_questions.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    // The answer is always no. FormCloseQuery can therefore return true only if it asked nothing,
    // which the end of the connection test relies on.
    UserMessages::setConfirmSink([this](const QString &, const QString &text) {
        m_questions << text;
        return false;
    });
    // Port 0 lets the system choose a free port. The probe closes when init returns, so the port
    // can be bound again by the time FormCreate runs.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_port = probe.serverPort();
}

void TestServeWindow::cleanup()
{
    UserMessages::setMessageSink({});
    UserMessages::setConfirmSink({});
    m_user.reset();
}

void TestServeWindow::writeIni(const QByteArray &content)
{
    // The content lands inside [parameters], after serverport, so callers pass bare key lines such
    // as "fingerserver=1\n".
    QVERIFY(m_user->writeSettings(
        "[parameters]\nserverpath=" + QFile::encodeName(m_user->filePath(QStringLiteral("plans")))
        + "\nserverport=" + QByteArray::number(m_port) + '\n' + content));
}

void TestServeWindow::windowServesAndCountsConnections()
{
    writeIni("fingerserver=1\n");
    TForm1 form;
    form.FormCreate();
    QCOMPARE(m_messages, QStringList());
    QVERIFY(form.Server);
    QCOMPARE(form.Server->listeningPort(), m_port);
    // A process that serves the network gains no privileges by what it runs.
    QCOMPARE(::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0), 1);
    // Written after the server has started: the plan must be found when it is asked for, not at
    // start.
    QFile plan(m_user->filePath(QStringLiteral("plans/ann.pln")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("Ann's plan");
    plan.close();

    QTcpSocket client;
    QByteArray reply;
    connect(&client, &QTcpSocket::readyRead, &client, [&] { reply += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    // The client is connected but has sent no request yet, so its slot stays taken through the
    // close question and the restart.
    QTRY_COMPARE_WITH_TIMEOUT(form.Server->CountActiveSlots(), 1, 5000);
    // Cancel keeps the program running.
    QVERIFY(!form.FormCloseQuery());
    QCOMPARE(m_questions,
        QStringList {QStringLiteral(" There is 1 active connections. Are you sure that you want "
                                    "to stop the server?")});

    // The Options button's restart leaves the admitted connection alone.
    form.Server->StopServer();
    QCOMPARE(form.Server->listeningPort(), 0);
    form.Server->StartServer();
    QCOMPARE(form.Server->listeningPort(), m_port);
    QCOMPARE(form.Server->CountActiveSlots(), 1);

    client.write("ann\r\n");
    // The server closes the connection after its reply, so once the socket is unconnected the
    // reply is complete and can be compared whole.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(reply, QByteArray("Ann's plan"));
    QCOMPARE(form.Server->CountActiveSlots(), 0);
    m_questions.clear();
    QVERIFY(form.FormCloseQuery());
    QCOMPARE(m_questions, QStringList());

    // The line went to the log opened at start.
    QFile log(m_user->filePath(QStringLiteral("plans/tolvane.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().endsWith(". Looking at ann.\r\n"));

    // FormClose destroys the server, and the late client then finds nobody listening on the same
    // port.
    form.FormClose();
    QVERIFY(!form.Server);
    QTcpSocket late;
    late.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    QVERIFY(!late.waitForConnected(2000));
}

void TestServeWindow::disabledServerDoesNotListen()
{
    writeIni("fingerserver=0\n");
    TForm1 form;
    form.FormCreate();
    QVERIFY(form.Server);
    // A disabled server still exists as an object; port 0 is how it says that it is not listening.
    QCOMPARE(form.Server->listeningPort(), 0);
    QCOMPARE(form.Server->ActiveConnections(), 0);
    form.FormClose();
}

QTEST_MAIN(TestServeWindow)
#include "tst_servewindow.moc"
