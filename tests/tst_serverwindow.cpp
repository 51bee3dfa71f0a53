// The server window on a real server on port 0, offscreen: what loopback
// clients do shows in its slots, counters and log lines.
#include "client/SelfCheck.h"
#include "core/ProgramState.h"
#include "tst_fingerserver_support.h"
#include "tst_savedenvironment.h"
#include "window/RequestRateChart.h"
#include "window/ServerWindow.h"
#include "window/Translations.h"
#include "window/Umain.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

#include <memory>
#include <vector>

class TestServerWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listeningAddressAndPort();
    void slotShowsPeerStateAndRequest();
    void answeredRequestsCountAndLog();
    void logKeepsTheLastLines();
    void logShowsWhatCameBeforeTheWindow();
    void endedConnectionsCount_data();
    void endedConnectionsCount();
    void checkMyServerShowsTheRows();
    void keyboardAndScreenReaders();
    void rateAndKernelCountersShow();
    void checkLinesInTheUsersLanguage();
    void shortcutOpensTheMainWindowsServer();

private:
    QString cell(int row, int column) const { return window->Slots->item(row, column)->text(); }
    // The count since the start of a row of the counters; recent: of the last 10 minutes.
    QString counter(int row, bool recent = false) const
    {
        return window->Counters->item(row, recent ? 2 : 1)->text();
    }
    // The row of the slot that holds a client, or -1.
    int busyRow() const
    {
        for (int row = 0; row < window->Slots->rowCount(); ++row) {
            if (cell(row, 1) != QStringLiteral("free"))
                return row;
        }
        return -1;
    }

    // Declared before the window, so that the window, which holds a plain pointer to this server,
    // is also destroyed first if cleanup() did not run.
    std::unique_ptr<ServerFixture> fixture;
    std::unique_ptr<TServerWindow> window;
};

void TestServerWindow::init()
{
    fixture = std::make_unique<ServerFixture>();
    QVERIFY(fixture->start());
    // The one plan in the directory: "joe" is answered with it, and other names count as having no
    // file.
    fixture->writePlan(QStringLiteral("joe.pln"), "Joe's plan\r\n");
    // The window's check takes its name from the program's server directory.
    Program().ServerPath = ShortText(QFile::encodeName(fixture->dir.path()));
    window = std::make_unique<TServerWindow>(fixture->server.get());
    // The unique_ptr owns the window. If closing also deleted it, cleanup() would delete it a
    // second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
}

void TestServerWindow::cleanup()
{
    // The window goes before the server it was given a pointer to.
    window.reset();
    fixture.reset();
}

void TestServerWindow::listeningAddressAndPort()
{
    QVERIFY2(window->Listening->text().contains(QString::number(fixture->port)),
        qPrintable(window->Listening->text()));
    // The label follows the server with some delay, so it is polled. Only its beginning is
    // compared, since a reason may follow it.
    fixture->server->StopServer();
    QTRY_VERIFY_WITH_TIMEOUT(
        window->Listening->text().startsWith(QStringLiteral("The server is down")), 2000);
}

void TestServerWindow::slotShowsPeerStateAndRequest()
{
    Client client(fixture->port);
    // No line end is sent, so the request stays unfinished and the slot stays in "reading
    // request". The escape byte must show as ^[ and the bracket after it as itself, which makes
    // "jo^[[2Je" of the two together.
    client.send(QByteArray("jo\x1b[2Je"));
    // The order of the two conditions matters: cell() may only be asked once a busy row exists.
    QTRY_VERIFY_WITH_TIMEOUT(
        busyRow() != -1 && cell(busyRow(), 4) == QStringLiteral("jo^[[2Je"), 3000);
    const int row = busyRow();
    QCOMPARE(cell(row, 0), QStringLiteral("127.0.0.1"));
    QCOMPARE(cell(row, 1), QStringLiteral("reading request"));
    QVERIFY(cell(row, 2).endsWith(QStringLiteral(" s")));
    // Only one slot holds the client.
    int free = 0;
    for (int r = 0; r < window->Slots->rowCount(); ++r)
        free += cell(r, 1) == QStringLiteral("free");
    QCOMPARE(free, ConnectionTable::SlotCount - 1);
    // Dropping the connection without finishing the request must give the slot back.
    client.socket.abort();
    QTRY_COMPARE_WITH_TIMEOUT(busyRow(), -1, 3000);
}

void TestServerWindow::answeredRequestsCountAndLog()
{
    for (const QByteArray &request : {QByteArray("joe\r\n"), QByteArray("nobody\r\n")}) {
        Client client(fixture->port);
        client.send(request);
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 3000);
    }
    // Column 0 counts requests answered with a plan, column 2 those without a file. One of each
    // was sent, and nobody was turned away as busy.
    QTRY_COMPARE_WITH_TIMEOUT(counter(0), QStringLiteral("1"), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(counter(2), QStringLiteral("1"), 2000);
    QCOMPARE(counter(3), QStringLiteral("0"));
    const QStringList lines = window->LogView->toPlainText().split(u'\n');
    // Exactly two parts after the split also means that no empty line trails the log.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(
        lines[0].contains(QStringLiteral("\"joe\"  answered with a plan")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("\"nobody\"  no file")), qPrintable(lines[1]));
}

void TestServerWindow::logKeepsTheLastLines()
{
    // Ten more requests than the log keeps: user0 to user9 drop out, and user10 becomes the first
    // line. None of these users has a plan, so all are counted in column 2.
    const int total = TServerWindow::LogLines + 10;
    for (int i = 0; i < total; ++i) {
        Client client(fixture->port);
        client.send("user" + QByteArray::number(i) + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 3000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter(2), QString::number(total), 3000);
    const QStringList lines = window->LogView->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), TServerWindow::LogLines);
    // The quotes are part of the search, so that "user10" is not found in "user100".
    QVERIFY(lines.first().contains(QStringLiteral("\"user10\"")));
    QVERIFY(lines.last().contains(QStringLiteral("\"user%1\"").arg(total - 1)));
}

// A window opened while the server has been answering shows those requests
// too, not only the ones that come after it.
void TestServerWindow::logShowsWhatCameBeforeTheWindow()
{
    // With no window at the time of the request, the line can only come from what was kept outside
    // the window.
    window.reset();
    Client client(fixture->port);
    client.send("joe\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 3000);
    window = std::make_unique<TServerWindow>(fixture->server.get());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(
        window->LogView->toPlainText().contains(QStringLiteral("\"joe\"  answered with a plan")),
        2000);
    // One line only: the earlier request must not be shown twice.
    QCOMPARE(window->LogView->toPlainText().split(u'\n').size(), 1);
}

void TestServerWindow::endedConnectionsCount_data()
{
    QTest::addColumn<int>("perSource");
    QTest::addColumn<int>("idleSeconds");
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("column");
    // The silent client that gives its place up to a sixth is told the server
    // is busy, and counted as giving way.
    QTest::newRow("idle limit") << 0 << 1 << 1 << int(TServerWindow::IdleRow);
    QTest::newRow("per-source limit") << 2 << 0 << 3 << int(TServerWindow::PerSourceRow);
    QTest::newRow("a place given up to a sixth") << 0 << 0 << 6 << int(TServerWindow::GaveWayRow);
}

void TestServerWindow::endedConnectionsCount()
{
    QFETCH(int, perSource);
    QFETCH(int, idleSeconds);
    QFETCH(int, clients);
    QFETCH(int, column);
    fixture->server->PerSourceLimit = perSource;
    fixture->server->setIdleSeconds(idleSeconds);
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < clients; ++i) {
        silent.push_back(std::make_unique<Client>(fixture->port));
        // Connected, or already answered busy and closed: in order, one at a time.
        QTRY_VERIFY_WITH_TIMEOUT(silent.back()->socket.state() == QAbstractSocket::ConnectedState
                || silent.back()->closed,
            3000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter(column), QStringLiteral("1"), 5000);
    for (const int other :
        {TServerWindow::BusyRow, TServerWindow::IdleRow, TServerWindow::PerSourceRow,
            TServerWindow::ResetRow, TServerWindow::GaveWayRow, TServerWindow::WaitingRow}) {
        if (other != column)
            QCOMPARE(counter(other), QStringLiteral("0"));
    }
    // Busy answers and refusals are counted for the last minutes as well.
    if (column == TServerWindow::BusyRow || column == TServerWindow::PerSourceRow)
        QCOMPARE(counter(column, true), QStringLiteral("1"));
}

void TestServerWindow::checkMyServerShowsTheRows()
{
    window->BCheck->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        window->CheckView->toPlainText().contains(QStringLiteral("NOTE  reachability")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window->BCheck->isEnabled(), 2000);
    const QString rows = window->CheckView->toPlainText();
    QVERIFY2(rows.contains(QStringLiteral("PASS  plan [MUST, RFC 1288 2.5.2]: \"joe\"")),
        qPrintable(rows));
    QVERIFY2(rows.contains(QStringLiteral("PASS  w-prefix [")), qPrintable(rows));
}

void TestServerWindow::keyboardAndScreenReaders()
{
    // Tab leaves the tables; the arrow keys move within them.
    for (QTableWidget *table : {window->Slots, window->Counters})
        QVERIFY(!table->tabKeyNavigation());
    // Every view has a name for screen readers, and the label before it is tied to it.
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    const QList<QWidget *> views {
        window->Slots, window->Counters, window->LogView, window->CheckView, window->RequestRate};
    for (QWidget *view : views) {
        QVERIFY2(!view->accessibleName().isEmpty(), qPrintable(view->objectName()));
        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                     [view](const QLabel *label) { return label->buddy() == view; }),
            qPrintable(view->objectName()));
    }
    QCOMPARE(QKeySequence::mnemonic(window->BCheck->text()), QKeySequence(Qt::ALT | Qt::Key_M));
    // The key of the shortcuts list starts the check, from the event loop.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(
        window->checkRunning() || !window->CheckView->toPlainText().isEmpty(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(window->BCheck->isEnabled(), 30000);
}

void TestServerWindow::rateAndKernelCountersShow()
{
    for (int i = 0; i < 3; ++i) {
        Client client(fixture->port);
        client.send("joe\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 3000);
    }
    // This minute's bar, at the right.
    QTRY_COMPARE_WITH_TIMEOUT(window->RequestRate->perMinute().back(), 3, 2000);
    QVERIFY(window->RequestRate->accessibleDescription().contains(QStringLiteral("3")));
    // Read from the kernel where it has the counters, else said so.
    for (const int row : {TServerWindow::ListenOverflowsRow, TServerWindow::ListenDropsRow}) {
        bool number = false;
        counter(row).toLongLong(&number);
        QVERIFY2(number || counter(row) == QStringLiteral("unknown"), qPrintable(counter(row)));
    }

    // A client that resets while it is sent a plan is a count, not a message.
    fixture->writePlan(QStringLiteral("big.pln"), patternPlan(8 * 1024 * 1024));
    for (int round = 0; round < 3; ++round) {
        SlowReader reader(fixture->port);
        reader.send("big\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(fixture->anySendPending(), 5000);
        reader.readSome(100000);
        reader.closeNow();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->server->ActiveConnections(), 0, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter(TServerWindow::PeerFaultsRow),
        QString::number(fixture->server->counters().PeerFaults), 2000);
    QVERIFY(fixture->messages.isEmpty());
}

void TestServerWindow::checkLinesInTheUsersLanguage()
{
    const auto row = [] {
        return SelfCheckRow {SelfCheckRow::Verdict::Fail, QStringLiteral("line-ends"),
            SelfCheckRow::Level::Must, QStringLiteral("2.2"),
            QCoreApplication::translate("SelfCheck", "no answer held a line end at all")};
    };
    installTranslations(QLocale(QStringLiteral("de_DE")));
    const QString german = TServerWindow::checkLine(row());
    installTranslations(QLocale::c());
    QCOMPARE(german,
        QStringLiteral("FEHLER  line-ends [MUST, RFC 1288 2.2]: keine Antwort enthielt "
                       "überhaupt ein Zeilenende"));
    // The terminal's line, and the window's without a translation, stay English.
    QCOMPARE(TServerWindow::checkLine(row()), row().line());
}

void TestServerWindow::shortcutOpensTheMainWindowsServer()
{
    // The main window's start-up reads and makes its directories here only.
    const SavedEnvironment saved({"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"});
    QTemporaryDir home;
    const QByteArray root = QFile::encodeName(home.path());
    // Each variable gets a directory of its own under the temporary one, named after the variable.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"})
        qputenv(variable, root + '/' + variable);
    QDir::setCurrent(home.path());
    {
        TForm1 form;
        // Points to a local form, so it is set back to null below, once the block has destroyed
        // the form.
        Form1 = &form;
        form.FormCreate();
        form.show();
        // A shortcut only reaches an active window, so the key waits for that.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // Opened on a later turn of the loop, never inside the key's handler.
        QVERIFY(!form.findChild<TServerWindow *>());
        QTRY_VERIFY_WITH_TIMEOUT(form.findChild<TServerWindow *>(), 2000);
        const TServerWindow *opened = form.findChild<TServerWindow *>();
        QTRY_VERIFY_WITH_TIMEOUT(opened->isVisible(), 2000);
        // The new directories hold no settings file, and without one the server is off. The window
        // must open all the same and say why.
        QCOMPARE(opened->Listening->text(),
            QStringLiteral("The server is down: it is switched off in Setup"));
        form.close();
    }
    Form1 = nullptr;
}

QTEST_MAIN(TestServerWindow)
#include "tst_serverwindow.moc"
