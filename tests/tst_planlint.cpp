// tolvane --lint-plan as a process: each fault a client would show badly is
// named with its line and gives status 1, a clean plan prints nothing, several
// files are checked in one run, and a file that cannot be read gives status 2.
// The server's own rule judges plans in the server directory.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text passed in brings its own line end, so count is also the number of lines; a count of
// zero gives an empty plan.
QByteArray lines(int count, const QByteArray &line)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += line;
    return bytes;
}

} // namespace

class TestPlanLint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void namesEachFault_data();
    void namesEachFault();
    void severalFilesInOneRun();
    void unreadableFile_data();
    void unreadableFile();
    void serverDirectoryRule_data();
    void serverDirectoryRule();

private:
    // Runs tolvane --lint-plan with the settings of the test's directory, whose
    // server directory is plans/.
    int lint(const QStringList &files);
    // Returns the full path, ready to be passed to lint. The directory part must exist already; a
    // failed write only warns, and the test goes on.
    QString write(const QString &relative, const QByteArray &content);
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // Replaced by init before each test function and each data row, which deletes the former
    // directory with its files, so no row sees another's plans.
    std::unique_ptr<QTemporaryDir> m_root;
    // Output of the last lint that finished. A run that timed out leaves the earlier text here, so
    // its -1 is what tells the two apart.
    QString m_out;
    QString m_err;
};

void TestPlanLint::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("plans")));
    // Lies outside the server directory, so plans written here are judged by their content alone.
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("elsewhere")));
    write(QStringLiteral("tolvane.ini"),
        "[parameters]\nserverpath=" + QFile::encodeName(path(QStringLiteral("plans"))) + '\n');
}

QString TestPlanLint::write(const QString &relative, const QByteArray &content)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

int TestPlanLint::lint(const QStringList &files)
{
    // The process inherits the test's environment except for the variables replaced below. They
    // point at directories the test never creates, which keeps the user's own settings and
    // programs out of the result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_root->path());
    process.start(
        QStringLiteral(TOLVANE_BINARY), QStringList {QStringLiteral("--lint-plan")} + files);
    // Also false when the program could not be started. Either way the result is -1, which matches
    // none of the expected statuses 0, 1 and 2.
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        return -1;
    }
    m_out = QString::fromUtf8(process.readAllStandardOutput());
    m_err = QString::fromUtf8(process.readAllStandardError());
    // After a crash the exit code means nothing, so a crash is reported as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A finding is compared as the start of a printed line, after the file name and a colon, so a row
// may give just the first words of a message.
void TestPlanLint::namesEachFault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("finding"); // LINE: text; empty for a clean plan

    QTest::newRow("clean") << QByteArray("Back on Monday.\r\n\tTab and caf\xc3\xa9 are fine.\r\n")
                           << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("stray escape") << QByteArray("Hello\r\n\x1b[31mred\r\n")
                                  << QStringLiteral(
                                         "2: control character 0x1B (^[) at column 1: shown as ^[");
    // The letter is column 1, so the first control is at column 2; the second one is only counted,
    // as the "1 more".
    QTest::newRow("two controls on a line")
        << QByteArray("a\x07\x07\r\n")
        << QStringLiteral(
               "1: control character 0x07 (^G) at column 2: shown as ^G (and 1 more on this line)");
    // Only the CR directly before the LF belongs to the line end; the one at column 2 is a control
    // character.
    QTest::newRow("carriage return inside a line")
        << QByteArray("a\rb\r\n") << QStringLiteral("1: control character 0x0D (^M) at column 2");
    // The bytes C2 9B encode U+009B. The digit 2 is written as \x32 because a plain 2 after \x9b
    // would be read as part of that hex escape.
    QTest::newRow("C1 control in UTF-8")
        << QByteArray("ok\r\n\xc2\x9b\x32J\r\n")
        << QStringLiteral("2: control character U+009B (\\x9B) at column 1");
    // The literal is split because the e of "exe" is a hex digit and would extend \xae. The four
    // characters before the override put it at column 5.
    QTest::newRow("right-to-left override")
        << QByteArray("gnp.\xe2\x80\xae"
                      "exe\r\n")
        << QStringLiteral("1: invisible or bidirectional character U+202E (<U+202E>) at column 5");
    // E9 opens a three-byte sequence in UTF-8, but a CR follows it.
    QTest::newRow("Latin-1") << QByteArray("ok\r\nCaf\xe9\r\n")
                             << QStringLiteral("2: invalid UTF-8: byte 0xE9 at column 4");
    // C0 AF would spell the slash in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong form")
        << QByteArray("\xc0\xaf\r\n") << QStringLiteral("1: invalid UTF-8: byte 0xC0 at column 1");
    // The third byte of the sequence is missing; the fault is placed at its first byte, not at the
    // end of the file.
    QTest::newRow("cut sequence at the end")
        << QByteArray("x\xe2\x82") << QStringLiteral("1: invalid UTF-8: byte 0xE2 at column 2");
    QTest::newRow("bare LF") << QByteArray("one\ntwo\n")
                             << QStringLiteral("1: lines end in a bare LF");
    QTest::newRow("mixed line ends")
        << QByteArray("one\r\ntwo\nthree\r\n")
        << QStringLiteral("2: mixed line ends: 2 lines end in CR LF, 1 in a bare LF");
    // At the limit: 254 bytes and the CR make 255. The next row has one byte more and is named.
    QTest::newRow("254 bytes and CR") << QByteArray(254, 'x') + "\r\n" << QString();
    QTest::newRow("255 bytes and CR")
        << QByteArray(255, 'x') + "\r\n"
        << QStringLiteral(
               "1: line of 256 bytes with its CR: the reply view keeps 255 bytes a line");
    QTest::newRow("long line") << "short\r\n" + QByteArray(300, 'x') + "\r\n"
                               << QStringLiteral("2: line of 301 bytes with its CR");
    QTest::newRow("200 lines") << lines(200, "x\r\n") << QString();
    QTest::newRow("201 lines") << lines(
        201, "x\r\n") << QStringLiteral("201: more than 200 lines: the reply view holds 200");
    // 200 lines of 402 bytes are 80400, cut to 70000: above 65536 bytes, yet only 174 whole lines
    // and a part, so the limit of 200 lines is not reached. The lines are also too long, so this
    // finding is one among many.
    QTest::newRow("over 64 KB") << lines(200, QByteArray(400, 'x') + "\r\n").left(70000)
                                << QStringLiteral(
                                       "1: warning: 70000 bytes: many clients show a plan");
}

void TestPlanLint::namesEachFault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, finding);
    const QString file = write(QStringLiteral("elsewhere/ann.pln"), content);
    const int status = lint({file});
    // Findings belong on standard output; for a file that can be read, standard error stays empty,
    // whatever the plan holds.
    QCOMPARE(m_err, QString());
    if (finding.isEmpty()) {
        QCOMPARE(m_out, QString());
        QCOMPARE(status, 0);
        return;
    }
    QCOMPARE(status, 1);
    const QStringList printed = m_out.split(u'\n', Qt::SkipEmptyParts);
    const QString expected = file + u':' + finding;
    // Content may have more faults than the row names, so the expected one may stand anywhere in
    // the output. The loop after it requires that each printed line begins with the file's name.
    QVERIFY2(std::any_of(printed.begin(), printed.end(),
                 [&](const QString &line) { return line.startsWith(expected); }),
        qPrintable(m_out));
    for (const QString &line : printed)
        QVERIFY2(line.startsWith(file + u':'), qPrintable(line));
}

void TestPlanLint::severalFilesInOneRun()
{
    const QString clean = write(QStringLiteral("elsewhere/clean.pln"), "Fine.\r\n");
    const QString escape = write(QStringLiteral("elsewhere/escape.pln"), "\x1b[2J\r\n");
    const QString latin1 = write(QStringLiteral("elsewhere/latin1.pln"), "ok\r\n\xe9t\xe9\r\n");

    QCOMPARE(lint({clean, escape, latin1}), 1);
    // The whole output is compared: nothing for the clean plan, then the others in the order of
    // the arguments. In the Latin-1 plan E9 stands at columns 1 and 3, hence "1 more".
    QCOMPARE(m_out,
        escape + QStringLiteral(":1: control character 0x1B (^[) at column 1: shown as ^[\n")
            + latin1
            + QStringLiteral(
                ":2: invalid UTF-8: byte 0xE9 at column 1 (and 1 more on this line)\n"));

    // A file that cannot be read does not stop the others being checked.
    const QString missing = path(QStringLiteral("elsewhere/missing.pln"));
    // The missing file comes first, so the finding for the next one proves that the run went on.
    // Status 2 wins over the 1 that the escape alone would give.
    QCOMPARE(lint({missing, escape, clean}), 2);
    QVERIFY(m_out.startsWith(escape + QStringLiteral(":1:")));
    QVERIFY2(m_err.contains(missing), qPrintable(m_err));
}

void TestPlanLint::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    // No branch of the test prepares this kind: the file is simply never made.
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("pipe: no hang") << QStringLiteral("pipe");
    QTest::newRow("no read permission") << QStringLiteral("mode 000");
}

void TestPlanLint::unreadableFile()
{
    QFETCH(QString, kind);
    const QString file = path(QStringLiteral("elsewhere/x.pln"));
    if (kind == QStringLiteral("directory")) {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QStringLiteral("pipe")) {
        // Opening a pipe to read normally blocks until a writer comes, and none does here. A
        // program that waited would run into the time limit of lint and give -1 instead of 2.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == QStringLiteral("mode 000")) {
        // Permission bits do not stop root from reading, so the row could not produce the failure.
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000");
        write(QStringLiteral("elsewhere/x.pln"), "Fine.\r\n");
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    }
    QCOMPARE(lint({file}), 2);
    QCOMPARE(m_out, QString());
    QVERIFY2(m_err.startsWith(file + QStringLiteral(": cannot be read: ")), qPrintable(m_err));
}

void TestPlanLint::serverDirectoryRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("finding"); // empty when the server sends the file
    QTest::newRow("own file") << QStringLiteral("file") << QString();
    QTest::newRow("own link to own file") << QStringLiteral("own link") << QString();
    QTest::newRow("another user's link")
        << QStringLiteral("foreign link")
        << QStringLiteral("1: the server would not send this file: it is a symbolic link");
    QTest::newRow("no request names it")
        << QStringLiteral("not .pln") << QStringLiteral("1: no Finger request names this file");
}

void TestPlanLint::serverDirectoryRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, finding);
    // Written for each row, though only the link rows point to it.
    const QString target = write(QStringLiteral("elsewhere/real.pln"), "Mine.\r\n");
    QString file = path(QStringLiteral("plans/ann.pln"));
    if (kind == QStringLiteral("file")) {
        write(QStringLiteral("plans/ann.pln"), "Mine.\r\n");
    } else if (kind == QStringLiteral("not .pln")) {
        file = write(QStringLiteral("plans/ann.txt"), "Mine.\r\n");
    } else {
        // Link and target are both made by the user running the test, so their owners agree unless
        // changed below.
        QVERIFY(QFile::link(target, file));
        if (kind == QStringLiteral("own link") && ::geteuid() == 0) {
            // Root's files are never served through a link: the link and
            // its file are given to one ordinary user.
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
            // lchown changes the link itself, where chown would follow it to the target. Both now
            // have the same owner, which is not root.
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        if (kind == QStringLiteral("foreign link")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a link to another user");
            // Only the link changes hands; its target stays root's, so the two owners differ.
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
    }
    const int status = lint({file});
    if (finding.isEmpty()) {
        // The output is compared before the status, so a failure shows the unexpected finding and
        // not just a number.
        QCOMPARE(m_out, QString());
        QCOMPARE(status, 0);
    } else {
        QVERIFY2(m_out.startsWith(file + u':' + finding), qPrintable(m_out));
        QCOMPARE(status, 1);
    }
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPlanLint)
#include "tst_planlint.moc"
