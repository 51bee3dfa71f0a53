/*
 * Starts the main window in a throw-away directory tree and checks what start-up, closing, the
 * settings search, the message boxes and the command-line parser make of it. init() builds the
 * tree, points the working directory and the environment into it and turns messages and questions
 * into lists; cleanup() undoes this. A window case writes its tolvane.ini first, then calls
 * FormCreate(), and compares the state in Program(), the files on disk and the recorded messages.
 * Program(), the message sinks and the host resolver belong to the whole process, so what a case
 * leaves in them would reach the next one.
 */
#include "core/CommandLine.h"
#include "core/ProgramState.h"
#include "platform/SearchFile.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "server/FingerServer.h"
#include "tst_savedenvironment.h"
#include "window/MessageBoxes.h"
#include "window/ReplyMemo.h"
#include "window/TextFont.h"
#include "window/Umain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server is started on a port nobody uses, never on 79.
uint16_t freePort()
{
    // Port 0 lets the system pick a free port. The probe stops listening when it goes out of
    // scope, so the server can bind the number returned; 0 comes back if listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The host names the window's queries look up, answered "host not found" at
// once, so that a query started at start-up goes nowhere.
class AskedNames
{
public:
    AskedNames()
    {
        // The lock allows the resolver to be called on another thread than the one reading
        // names(). The address argument is left unset, as the result is an error.
        SocketsLib::setHostResolverForTesting([this](const QByteArray &name, uint32_t *) {
            const QMutexLocker lock(&m_mutex);
            m_names << QString::fromUtf8(name);
            return SocketsLib::WSAHOST_NOT_FOUND;
        });
    }
    // The resolver holds a pointer to this object, so it must be taken out before the object goes.
    // The cases declare AskedNames before the form for the same reason: the form is then destroyed
    // first.
    ~AskedNames() { SocketsLib::setHostResolverForTesting({}); }
    QStringList names() const
    {
        // The copy for the caller is made while the lock is still held. The mutex is mutable
        // because this method is const.
        const QMutexLocker lock(&m_mutex);
        return m_names;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_names;
};

// What the window's Finger would send: the boxes' user and host.
QString boxes(const TForm1 &form)
{
    // Same "user|host" form as the expected values of commandLineQuery_data(), so the two can be
    // compared directly.
    return form.CBUser->currentText() + u'|' + form.CBHost->currentText();
}

} // namespace

// Qt Test runs init() and cleanup() around each row of a case, not just around each case. The
// _data functions run before init(), so a row cannot use m_root or a path below it.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchOrder();
    void searchFindsFirstDirectoryInOrder();
    void searchPassesOverOthersFiles_data();
    void searchPassesOverOthersFiles();
    void noIniFileWarnsOnceAndUsesDefaults();
    void iniInWorkingDirectoryComesFirst();
    void logCreatedEmptyInNewServerDirectory();
    void serverDirectoryThatCannotBeCreated();
    void logThatCannotBeWritten();
    void timeOutSetsTimer();
    void commandLineQuery_data();
    void commandLineQuery();
    void closeAsksWhileConnectionsAreServed_data();
    void closeAsksWhileConnectionsAreServed();
    void enterInABoxPressesFinger();
    void messageBoxes();
    void messagesDuringABoxWaitTheirTurn();
    void commandLine_data();
    void commandLine();

private:
    QString makeDir(const QString &name);
    void writeIni(const QString &directory, const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_root;
    QStringList m_messages;
    QStringList m_questions;
    // What the confirm sink answers, true for OK. It is read when the question comes, so a case
    // can change it after FormCreate().
    bool m_answer = true;
    // Optional so that its life spans one case: built in init(), destroyed in cleanup().
    std::optional<SavedEnvironment> m_environment;
};

void TestStartup::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Must stand before the qputenv calls below, while the four variables still have their values
    // from outside the case. A further variable changed in init() belongs in this list too.
    m_environment.emplace({"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "PATH"});
    // The search looks in the working directory first, so a case's settings file goes here unless
    // it tests another place.
    QDir::setCurrent(makeDir(QStringLiteral("cwd")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeDir(QStringLiteral("confighome"))));
    qputenv("XDG_CONFIG_DIRS",
        QFile::encodeName(
            makeDir(QStringLiteral("etc1")) + u':' + makeDir(QStringLiteral("etc2"))));
    // Without a serverpath setting the server directory becomes data/tolvane below this one, which
    // keeps a default start inside the tree.
    qputenv("XDG_DATA_HOME", QFile::encodeName(makeDir(QStringLiteral("data"))));
    qputenv("PATH",
        QFile::encodeName(
            makeDir(QStringLiteral("bin1")) + u':' + makeDir(QStringLiteral("bin2"))));

    m_messages.clear();
    m_questions.clear();
    m_answer = true;
    // Both sinks capture this test object and replace boxes that would block the run waiting for a
    // click.
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    UserMessages::setConfirmSink([this](const QString &caption, const QString &text) {
        m_questions << caption + u'|' + text;
        return m_answer;
    });
}

void TestStartup::cleanup()
{
    m_environment.reset();
    // Program() outlives the form, and its log lies inside the tree, so it is closed before the
    // tree is deleted.
    Program().LogFile.close();
    // Also takes out the real message boxes that two of the cases install over the recorders.
    UserMessages::setMessageSink({});
    UserMessages::setConfirmSink({});
    // Deletes the tree, the current working directory included; the next init() moves into a new
    // one.
    m_root.reset();
}

QString TestStartup::makeDir(const QString &name)
{
    const QString path = m_root->filePath(name);
    QDir().mkpath(path);
    return path;
}

// Replaces a tolvane.ini already there. A failed QVERIFY leaves only this helper: the failure is
// recorded, but the calling case runs on. The file is closed on return, so the caller can change
// its mode or owner at once.
void TestStartup::writeIni(const QString &directory, const QByteArray &content)
{
    QDir().mkpath(directory);
    QFile file(directory + QStringLiteral("/tolvane.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestStartup::searchOrder()
{
    // The order is the working directory, the user's settings, the system's settings in their
    // listed order, the program's directory, then PATH. Only the XDG directories get "tolvane"
    // appended.
    const QStringList expected {m_root->filePath(QStringLiteral("cwd")),
        m_root->filePath(QStringLiteral("confighome/tolvane")),
        m_root->filePath(QStringLiteral("etc1/tolvane")),
        m_root->filePath(QStringLiteral("etc2/tolvane")), QCoreApplication::applicationDirPath(),
        m_root->filePath(QStringLiteral("bin1")), m_root->filePath(QStringLiteral("bin2"))};
    QCOMPARE(searchDirectories(), expected);

    // Unset or relative XDG variables fall back to the standard places.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // With XDG_CONFIG_DIRS unset there is one system directory, so index 2 is /etc/xdg/tolvane,
    // where etc1/tolvane stood before.
    qunsetenv("XDG_CONFIG_DIRS");
    const QStringList fallback = searchDirectories();
    QCOMPARE(fallback.at(1), QDir::homePath() + QStringLiteral("/.config/tolvane"));
    QCOMPARE(fallback.at(2), QStringLiteral("/etc/xdg/tolvane"));
}

void TestStartup::searchFindsFirstDirectoryInOrder()
{
    const QString name = QStringLiteral("tolvane-search-check.ini");
    const QStringList directories = searchDirectories();
    const QString programCopy = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    // The program's directory lies outside the temporary tree, so nothing else removes this copy.
    // One left by a run that stopped early would be found before bin1 and bin2 and fail the first
    // two rounds.
    QFile::remove(programCopy);
    // Filled from the last directory to the first: each new file must win.
    for (qsizetype i = directories.size() - 1; i >= 0; --i) {
        QDir().mkpath(directories[i]);
        QFile file(QDir(directories[i]).filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
        file.close();
        // With the seven directories of searchOrder() the first round writes to bin2 and finds it
        // there, the second writes to bin1, which now hides bin2, and so on up to the working
        // directory.
        QCOMPARE(SearchFile(name), file.fileName());
    }
    QFile::remove(programCopy);
    // A directory with the right name, in the first place searched, does not count as a file
    // found.
    QDir(directories.first()).mkdir(QStringLiteral("tolvane-dir.ini"));
    QCOMPARE(SearchFile(QStringLiteral("tolvane-dir.ini")), QString());
    QCOMPARE(SearchFile(QStringLiteral("no-such-file.ini")), QString());
}

void TestStartup::searchPassesOverOthersFiles_data()
{
    // The working directory's file gets owner and mode; the user's own
    // settings directory holds a good file unless the row says otherwise.
    QTest::addColumn<int>("owner"); // -1: the running user
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("goodFileLater");
    QTest::addColumn<bool>("refused");
    // Octal 0644 lets only the owner write. The refused rows differ from it in the owner, or in
    // the write bit of the group (0664), of others (0646) or of both (0666).
    QTest::newRow("own file") << -1 << 0644 << true << false;
    QTest::newRow("root's file") << 0 << 0644 << true << false;
    QTest::newRow("another user's file") << 65534 << 0644 << true << true;
    QTest::newRow("group can write") << -1 << 0664 << true << true;
    QTest::newRow("others can write") << -1 << 0646 << true << true;
    QTest::newRow("no good file after it") << -1 << 0666 << false << true;
}

void TestStartup::searchPassesOverOthersFiles()
{
    QFETCH(int, owner);
    QFETCH(int, mode);
    QFETCH(bool, goodFileLater);
    QFETCH(bool, refused);
    const uid_t uid = owner < 0 ? ::geteuid() : uid_t(owner);
    // Only root may give a file away. For an ordinary user the rows with a foreign owner are
    // skipped; for root the "root's file" row is the same as "own file".
    if (uid != ::geteuid() && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    const QString foreign = m_root->filePath(QStringLiteral("cwd/tolvane.ini"));
    writeIni(m_root->filePath(QStringLiteral("cwd")), "[parameters]\n");
    const QByteArray name = QFile::encodeName(foreign);
    // Set explicitly because the mode of a newly created file depends on the umask.
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    // A group of -1 leaves the group as it is.
    QCOMPARE(::chown(name.constData(), uid, gid_t(-1)), 0);
    const QString good = m_root->filePath(QStringLiteral("confighome/tolvane/tolvane.ini"));
    if (goodFileLater) {
        writeIni(m_root->filePath(QStringLiteral("confighome/tolvane")), "[parameters]\n");
        QCOMPARE(::chmod(QFile::encodeName(good).constData(), 0600), 0);
    }

    // Three outcomes: an accepted file wins though a later one exists; a refused one gives way to
    // the later good file; with no later file the result is empty.
    const QString expected = !refused ? foreign : goodFileLater ? good : QString();
    QCOMPARE(SearchFile(QStringLiteral("tolvane.ini")), expected);
    if (refused) {
        // The refusal is reported once and by name, also when the search goes on to find a good
        // file.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(
                     QStringLiteral("Settings file ") + foreign + QStringLiteral(" ignored: ")),
            qPrintable(m_messages.first()));
    } else {
        QCOMPARE(m_messages, QStringList());
    }
}

void TestStartup::noIniFileWarnsOnceAndUsesDefaults()
{
    TForm1 form;
    form.FormCreate();
    QCOMPARE(m_messages, QStringList {QStringLiteral("Warning: Ini file not found.")});
    const TProgramState &state = Program();
    QCOMPARE(state.SettingsFileName, QString());
    const QString serverPath = m_root->filePath(QStringLiteral("data/tolvane"));
    QCOMPARE(state.ServerPath.toDisplayString(), serverPath);
    QVERIFY(!state.FingerServerEnabled);
    QCOMPARE(state.TimeOutMs, 5000);
    // Courier New where it is installed, else a fixed-pitch face that is.
    QCOMPARE(state.TextFontName, ShortText("Courier New"));
    // QFontInfo tells which font is really drawn, while font() tells what was asked for. Equal
    // families mean that the system did not quietly put another face in its place.
    const QFontInfo drawn(form.EMemo->font());
    QVERIFY2(drawn.fixedPitch(), qPrintable(drawn.family()));
    QCOMPARE(drawn.family(), form.EMemo->font().family());
    QCOMPARE(form.EMemo->font().pointSize(), 8);
    QCOMPARE(TextFont(), form.EMemo->font());
    QCOMPARE(form.CBHost->count(), 10);
    QCOMPARE(form.CBMemo->itemText(9), QStringLiteral("@"));
    // init() made only "data", so the tolvane directory below it was created during start-up.
    QVERIFY(QFileInfo(serverPath).isDir());
    QVERIFY(state.LogFile.isOpen());
    QVERIFY(form.isVisible());
    form.close();
    // Closing must not repeat the warning or add another message.
    QCOMPARE(m_messages.size(), 1);
}

void TestStartup::iniInWorkingDirectoryComesFirst()
{
    const QString cwdServer = m_root->filePath(QStringLiteral("served-from-cwd"));
    writeIni(
        QDir::currentPath(), "[parameters]\nserverpath=" + QFile::encodeName(cwdServer) + '\n');
    // This second file names a directory elsewhere, so reading it instead of the first, or on top
    // of it, would show in ServerPath.
    writeIni(m_root->filePath(QStringLiteral("confighome/tolvane")),
        "[parameters]\nserverpath=/nonexistent-elsewhere\n");
    TForm1 form;
    form.FormCreate();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(Program().SettingsFileName, QDir::currentPath() + QStringLiteral("/tolvane.ini"));
    QCOMPARE(Program().ServerPath.toDisplayString(), cwdServer);
    form.close();
}

void TestStartup::logCreatedEmptyInNewServerDirectory()
{
    const QString serverPath = m_root->filePath(QStringLiteral("deep/er/plans"));
    // The path ends in a slash here, and LogPath must still have just one before the file name.
    // The key's capitals differ from the other cases, which write serverpath.
    writeIni(QDir::currentPath(),
        "[parameters]\nServerPath=" + QFile::encodeName(serverPath)
            + "/\nfingerserver=1\nserverport=" + QByteArray::number(freePort()) + '\n');
    QDir().mkpath(serverPath);
    QFile old(serverPath + QStringLiteral("/tolvane.log"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("yesterday's lines\r\n");
    old.close();
    // Takes away plans and the log in it together with both parent levels, so start-up has to
    // create several directories at once and a new log.
    QDir(m_root->filePath(QStringLiteral("deep"))).removeRecursively();

    TForm1 form;
    form.FormCreate();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(Program().LogPath.toDisplayString(), serverPath + QStringLiteral("/tolvane.log"));
    QFileInfo log(serverPath + QStringLiteral("/tolvane.log"));
    QVERIFY(log.isFile());
    // The log is already open but has no lines: starting, even with the server enabled, writes
    // nothing to it.
    QCOMPARE(log.size(), 0);
    QVERIFY(Program().FingerServerEnabled);
    form.close();
}

void TestStartup::serverDirectoryThatCannotBeCreated()
{
    // A path below an ordinary file cannot be created by any user. Missing permissions would not
    // do as an obstacle, since root passes over them.
    QFile blocker(m_root->filePath(QStringLiteral("a-file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray serverPath = QFile::encodeName(blocker.fileName()) + "/plans";
    writeIni(QDir::currentPath(), "[parameters]\nserverpath=" + serverPath + '\n');
    TForm1 form;
    form.FormCreate();
    // The missing directory is reported first, then the log that would have been in it. Neither
    // stops the window from coming up with its boxes filled.
    QCOMPARE(m_messages,
        (QStringList {QStringLiteral("Unable to create directory ") + QFile::decodeName(serverPath),
            QStringLiteral("I can not write the log file!")}));
    QCOMPARE(form.CBHost->count(), 10);
    QVERIFY(form.isVisible());
    form.close();
}

void TestStartup::logThatCannotBeWritten()
{
    const QString serverPath = makeDir(QStringLiteral("plans"));
    // A directory in the log's place cannot be opened for writing, not even by root.
    QDir(serverPath).mkdir(QStringLiteral("tolvane.log"));
    writeIni(
        QDir::currentPath(), "[parameters]\nserverpath=" + QFile::encodeName(serverPath) + '\n');
    {
        // The inner block destroys the form before the last check, so a message from closing or
        // from the destructor would be counted too.
        TForm1 form;
        form.FormCreate();
        QCOMPARE(m_messages, QStringList {QStringLiteral("I can not write the log file!")});
        QVERIFY(!Program().LogFile.isOpen());
        form.close();
    }
    QCOMPARE(m_messages.size(), 1);
}

void TestStartup::timeOutSetsTimer()
{
    writeIni(QDir::currentPath(), "[parameters]\ntimeout=0\n");
    TForm1 form;
    form.FormCreate();
    QCOMPARE(Program().TimeOutMs, 0);
    QCOMPARE(form.Timer1->interval(), 0);
    // A time-out of 0 means no limit: the timer can be enabled, yet it does not count and so
    // cannot fire at once.
    form.Timer1->setEnabled(true);
    QVERIFY(!form.Timer1->isCounting());
    form.close();
}

void TestStartup::commandLineQuery_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    // Each entry is "user|host" as the boxes should show it; an empty list means that no query may
    // start.
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("user@host") << QList<QByteArray> {"ann@gate"}
                               << QStringList {QStringLiteral("ann|gate")};
    QTest::newRow("no @: all user, empty host")
        << QList<QByteArray> {"gate"} << QStringList {QStringLiteral("gate|")};
    QTest::newRow("leading @") << QList<QByteArray> {"@gate"}
                               << QStringList {QStringLiteral("|gate")};
    // The first @ divides user from host, and a later one is dropped from the host: "ga@te"
    // becomes "gate".
    QTest::newRow("two @") << QList<QByteArray> {"ann@ga@te"}
                           << QStringList {QStringLiteral("ann|gate")};
    // Not taken as a query and passed over without a message, unlike the refused argument of the
    // last row.
    QTest::newRow("two arguments") << QList<QByteArray> {"ann@gate", "x"} << QStringList();
    QTest::newRow("none") << QList<QByteArray>() << QStringList();
    // A second request line would reach the server unasked.
    QTest::newRow("CR LF in the user: refused")
        << QList<QByteArray> {"ann\r\nroot@gate"} << QStringList();
}

void TestStartup::commandLineQuery()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QStringList, calls);
    // Tells the two kinds of empty rows apart: one argument without a query was refused and must
    // be explained, while none or two give no message.
    const bool refused = calls.isEmpty() && arguments.size() == 1;
    writeIni(QDir::currentPath(), "[parameters]\n");
    const AskedNames asked;
    TForm1 form;
    form.FormCreate(arguments);
    // Finger ran with the boxes filled from the argument; an empty host asks nothing.
    const QString host = calls.isEmpty() ? QString() : calls.front().section(u'|', 1);
    if (!calls.isEmpty())
        QCOMPARE(boxes(form), calls.front());
    // Compared without waiting, so the lookup and its message must be over when FormCreate()
    // returns. "ann|gate" gives the host "gate" and one name asked; "gate|" gives an empty host
    // and none.
    QCOMPARE(asked.names(), host.isEmpty() ? QStringList() : QStringList {host});
    // Each name asked was not found, and said so.
    QCOMPARE(m_messages.size(), refused ? 1 : int(asked.names().size()));
    if (refused)
        QVERIFY2(m_messages.first().contains(QStringLiteral("line break")),
            qPrintable(m_messages.first()));
    form.close();
}

void TestStartup::closeAsksWhileConnectionsAreServed_data()
{
    QTest::addColumn<int>("busySlots");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closes");
    // The answer is false here, so a question asked by mistake would keep the window open and fail
    // the row.
    QTest::newRow("none: no question") << 0 << false << true;
    QTest::newRow("two, Cancel") << 2 << false << false;
    QTest::newRow("two, OK") << 2 << true << true;
}

void TestStartup::closeAsksWhileConnectionsAreServed()
{
    QFETCH(int, busySlots);
    QFETCH(bool, answer);
    QFETCH(bool, closes);
    const uint16_t port = freePort();
    writeIni(QDir::currentPath(),
        "[parameters]\nfingerserver=1\nserveraddress=127.0.0.1\nserverport="
            + QByteArray::number(port) + "\nserverpath="
            + QFile::encodeName(QDir::current().filePath(QStringLiteral("plans"))) + '\n');
    TForm1 form;
    form.FormCreate();
    // Confirms that the server really listens before clients are sent to it.
    QCOMPARE(form.Server->listeningPort(), port);
    // Silent clients hold their slots until the idle limit.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < busySlots; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    // The connections are only begun above. This wait runs the event loop, in which they are made
    // and the server takes them into slots.
    QTRY_COMPARE_WITH_TIMEOUT(form.Server->CountActiveSlots(), busySlots, 5000);
    m_answer = answer;
    // close() returns false when the window refuses to close, as after Cancel.
    QCOMPARE(form.close(), closes);
    if (busySlots > 0) {
        // The text holds the number 2, so a row with another number of busy slots would need its
        // own text.
        QCOMPARE(m_questions,
            QStringList {QStringLiteral("Warning| There is 2 active connections. Are you sure "
                                        "that you want to stop the server?")});
    } else {
        QVERIFY(m_questions.isEmpty());
    }
    // After Cancel the window, its settings file and the log must all be as before; after a real
    // close all three are gone.
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(form.SettingsFile == nullptr, closes);
    QCOMPARE(Program().LogFile.isOpen(), !closes);
    clients.clear();
    // In the Cancel row the window is still open and may still count connections, so the question
    // must now be answered with OK for the form to close.
    m_answer = true;
    form.close();
}

void TestStartup::enterInABoxPressesFinger()
{
    writeIni(QDir::currentPath(), "[parameters]\n");
    const AskedNames asked;
    TForm1 form;
    form.FormCreate();
    // Focus and key events need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.CBUser->setEditText(QStringLiteral("ann"));
    form.CBHost->setEditText(QStringLiteral("gate"));
    form.CBHost->setFocus();
    // The key goes to the line edit inside the combo box, which is where a user's typing arrives.
    QTest::keyClick(form.CBHost->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(asked.names(), QStringList {QStringLiteral("gate")}, 2000);
    QCOMPARE(boxes(form), QStringLiteral("ann|gate"));
    // The box adds nothing of its own on Enter: only the query's history rule
    // does, once.
    QCOMPARE(form.CBHost->count(), 11);
    // The list starts with 10 hosts, so the new one is the eleventh, at index 10.
    QCOMPARE(form.CBHost->itemText(10), QStringLiteral("gate"));
    form.close();
}

void TestStartup::messageBoxes()
{
    // Puts the real boxes in place of the recorders from init(), so each call below blocks until
    // its box is answered.
    installMessageBoxSinks();
    QStringList seen;
    // Runs from a timer inside the box's own event loop, which is why it is queued before the call
    // that opens the box. It notes title, text and number of buttons, then clicks.
    auto answer = [&seen](QMessageBox::StandardButton press) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Message texts can hold markup characters; they must appear as typed, as the "<b>" below
        // shows.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        seen << box->windowTitle() + u'|' + box->text() + u'|'
                + QString::number(box->buttons().size());
        box->button(press)->click();
    };
    QTimer::singleShot(0, this, [&] { answer(QMessageBox::Ok); });
    UserMessages::ShowMessage(QStringLiteral("<b>not bold</b>"));
    QTimer::singleShot(0, this, [&] { answer(QMessageBox::Cancel); });
    QVERIFY(!UserMessages::ConfirmOkCancel(QStringLiteral("Warning"), QStringLiteral("Sure?")));
    QTimer::singleShot(0, this, [&] { answer(QMessageBox::Ok); });
    QVERIFY(UserMessages::ConfirmOkCancel(QStringLiteral("Warning"), QStringLiteral("Sure?")));
    QCOMPARE(seen,
        (QStringList {QStringLiteral("tst_startup|<b>not bold</b>|1"),
            QStringLiteral("Warning|Sure?|2"), QStringLiteral("Warning|Sure?|2")}));
}

void TestStartup::messagesDuringABoxWaitTheirTurn()
{
    installMessageBoxSinks();
    QStringList shown;
    int mostOnScreen = 0;
    QTimer clicker;
    // Every 5 ms this counts the visible boxes, then answers the active one. The count comes
    // before the click, so a box opened on top of another is seen.
    connect(&clicker, &QTimer::timeout, this, [&] {
        int onScreen = 0;
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            onScreen += qobject_cast<QMessageBox *>(w) && w->isVisible();
        mostOnScreen = qMax(mostOnScreen, onScreen);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // While the first box is open, more messages come, as from a server
        // whose clients fail one after the other.
        if (shown.isEmpty()) {
            // The 40 calls carry three different texts: "client 0 failed" 14 times, the other two
            // 13 times each. Each call must return without opening a box, and a text already
            // waiting is not queued again.
            for (int i = 0; i < 40; ++i)
                UserMessages::ShowMessage(QStringLiteral("client %1 failed").arg(i % 3));
        }
        shown << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    clicker.start(5);
    // Returns only when the waiting messages have been shown as well; the clicker is stopped right
    // after it, and a later box would find nobody to click it.
    UserMessages::ShowMessage(QStringLiteral("first"));
    clicker.stop();
    QCOMPARE(mostOnScreen, 1);
    QCOMPARE(shown,
        (QStringList {QStringLiteral("first"), QStringLiteral("client 0 failed"),
            QStringLiteral("client 1 failed"), QStringLiteral("client 2 failed")}));
}

void TestStartup::commandLine_data()
{
    using Mode = CommandLine::Mode;
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("positional");
    QTest::newRow("nothing") << QList<QByteArray>() << int(Mode::Window) << QList<QByteArray>();
    QTest::newRow("query") << QList<QByteArray> {"ann@gate"} << int(Mode::Window)
                           << QList<QByteArray> {"ann@gate"};
    QTest::newRow("two positional")
        << QList<QByteArray> {"a", "b"} << int(Mode::Window) << QList<QByteArray> {"a", "b"};
    QTest::newRow("help") << QList<QByteArray> {"x", "--help"} << int(Mode::Help)
                          << QList<QByteArray> {"x"};
    QTest::newRow("version") << QList<QByteArray> {"--version"} << int(Mode::Version)
                             << QList<QByteArray>();
    QTest::newRow("unknown option")
        << QList<QByteArray> {"--frobnicate"} << int(Mode::Error) << QList<QByteArray>();
    // The address does not appear among the positional arguments: commandLine() looks for it in
    // the query field.
    QTest::newRow("query options") << QList<QByteArray> {"-4", "--query", "a@b", "--raw", "-6"}
                                   << int(Mode::Query) << QList<QByteArray>();
    QTest::newRow("options between --query and the address")
        << QList<QByteArray> {"--query", "--raw", "-4", "--timeout", "3", "-6", "a@b"}
        << int(Mode::Query) << QList<QByteArray>();
    QTest::newRow("--query with options and no address")
        << QList<QByteArray> {"--query", "--raw", "-6"} << int(Mode::Error) << QList<QByteArray>();
    // The option takes the first address, and the second is left over as positional, which makes
    // the line an error.
    QTest::newRow("--query with options and two addresses") << QList<QByteArray> {"--query",
        "--raw", "-6", "a@b", "c@d"} << int(Mode::Error) << QList<QByteArray> {"c@d"};
    QTest::newRow("--raw without --query")
        << QList<QByteArray> {"--raw", "a@b"} << int(Mode::Error) << QList<QByteArray> {"a@b"};
    QTest::newRow("-6 without --query")
        << QList<QByteArray> {"-6"} << int(Mode::Error) << QList<QByteArray>();
    // After "--" an argument that looks like an option is an ordinary address.
    QTest::newRow("after --") << QList<QByteArray> {"--", "--odd@gate"} << int(Mode::Window)
                              << QList<QByteArray> {"--odd@gate"};
    QTest::newRow("init") << QList<QByteArray> {"--init"} << int(Mode::Init) << QList<QByteArray>();
    QTest::newRow("init with an address") << QList<QByteArray> {"--init", "ann@gate"}
                                          << int(Mode::Error) << QList<QByteArray> {"ann@gate"};
    QTest::newRow("settings file")
        << QList<QByteArray> {"--settings-file"} << int(Mode::SettingsFile) << QList<QByteArray>();
    QTest::newRow("self-check of our own server") << QList<QByteArray> {"--self-check", "--timeout",
        "2"} << int(Mode::SelfCheck) << QList<QByteArray>();
    QTest::newRow("self-check of an address")
        << QList<QByteArray> {"--timeout=2", "--self-check", "ann@gate:7979"}
        << int(Mode::SelfCheck) << QList<QByteArray>();
    // A single address goes to checkAddress; with two, both stay positional and the line is
    // refused.
    QTest::newRow("self-check of two addresses") << QList<QByteArray> {"--self-check", "a",
        "b"} << int(Mode::Error) << QList<QByteArray> {"a", "b"};
    QTest::newRow("--raw with --self-check")
        << QList<QByteArray> {"--self-check", "--raw"} << int(Mode::Error) << QList<QByteArray>();
    QTest::newRow("hostile self-check as JSON")
        << QList<QByteArray> {"--self-check", "--hostile", "--timeout", "2", "--format", "json"}
        << int(Mode::SelfCheck) << QList<QByteArray>();
    QTest::newRow("--hostile without --self-check")
        << QList<QByteArray> {"--serve", "--hostile"} << int(Mode::Error) << QList<QByteArray>();
    QTest::newRow("--format of another kind") << QList<QByteArray> {"--self-check", "--format=xml"}
                                              << int(Mode::Error) << QList<QByteArray>();
    QTest::newRow("lint fixed, as JSON")
        << QList<QByteArray> {"--lint-plan", "--fix", "--format=json", "a.pln"}
        << int(Mode::LintPlan) << QList<QByteArray> {"a.pln"};
    QTest::newRow("--fix without --lint-plan")
        << QList<QByteArray> {"--self-check", "--fix"} << int(Mode::Error) << QList<QByteArray>();
    QTest::newRow("--format with --serve") << QList<QByteArray> {"--serve", "--format=json"}
                                           << int(Mode::Error) << QList<QByteArray>();
}

void TestStartup::commandLine()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, positional);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(int(line.mode), mode);
    QCOMPARE(line.positional, positional);
    // The last of -4 and -6 counts.
    if (line.mode == CommandLine::Mode::Query) {
        // Fixed values, so each row that expects Query must have --raw, a -6 after any -4, and the
        // address a@b.
        QVERIFY(line.raw && line.family == QueryFamily::IPv6);
        QCOMPARE(line.query, QByteArray("a@b"));
    }
    if (line.mode == CommandLine::Mode::SelfCheck) {
        // Rows that expect SelfCheck must ask for a time-out of 2 seconds, written either as
        // "--timeout 2" or as "--timeout=2".
        QCOMPARE(line.timeoutSeconds, std::optional<int>(2));
        QCOMPARE(line.checkAddress,
            arguments.contains("ann@gate:7979") ? QByteArray("ann@gate:7979") : QByteArray());
        QCOMPARE(line.hostile, arguments.contains("--hostile"));
        // Looks for "json" as an argument of its own, so a SelfCheck row has to write "--format
        // json" and not "--format=json".
        QCOMPARE(line.json, arguments.contains("json"));
    }
    if (line.mode == CommandLine::Mode::LintPlan) {
        // Rows that expect LintPlan must give both --fix and the JSON format.
        QVERIFY(line.lintFix);
        QVERIFY(line.json);
    }
}

// The cases open real windows and boxes, so they need the QApplication that this macro creates.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
