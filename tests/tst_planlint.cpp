// tolvane --lint-plan as a process: each fault a client would show badly is
// named with its line and gives status 1, a clean plan prints nothing, several
// files are checked in one run, and a file that cannot be read gives status 2.
// The server's own rule judges plans in the server directory.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs tolvane as a child process on files written into a temporary directory and checks its exit
// status and both output streams. init makes a new directory with its settings file, write puts
// files into it, and lint starts the process and stores what it printed in m_out and m_err for the
// checks that follow. Those two fields hold the output of the last run that finished, so a test
// compares them before it lints again. The _data functions supply rows of input and expected
// finding, and the last test starts its own process because it needs a terminal.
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
    void jsonList();
    void fixTwice_data();
    void fixTwice();
    void largeFileNotRead();
    void terminalIsNotSteeredByNames();

private:
    // Runs tolvane --lint-plan with the settings of the test's directory, whose
    // server directory is plans/.
    int lint(const QStringList &files, const QStringList &options = {});
    QString write(const QString &relative, const QByteArray &content);
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // Replaced in init, which removes the previous test's directory and everything in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_out;
    QString m_err;
};

// QTest calls this before each test function and again for each data row, so no file is carried
// over from one row to the next.
void TestPlanLint::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("plans")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("elsewhere")));
    // The settings file lies in the root, which lint makes the working directory of the process.
    write(QStringLiteral("tolvane.ini"),
        "[parameters]\nserverpath=" + QFile::encodeName(path(QStringLiteral("plans"))) + '\n');
}

// Gives back the full path, which is also how the findings name the file. The directory must
// already exist. A failed write only warns, so the test goes on and fails at its own checks. The
// file is closed on return, so the process sees all its bytes.
QString TestPlanLint::write(const QString &relative, const QByteArray &content)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Gives the exit status, or -1 for a run that did not start, hung or crashed; no test expects -1.
// The variables point at directories that no test creates, so the user's own settings and the
// programs on the user's PATH stay out of the result.
int TestPlanLint::lint(const QStringList &files, const QStringList &options)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_root->path());
    process.start(QStringLiteral(TOLVANE_BINARY),
        QStringList {QStringLiteral("--lint-plan")} + options + files);
    // Also false when the program could not be started. m_out and m_err then keep the text of the
    // run before.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    m_out = QString::fromUtf8(process.readAllStandardOutput());
    m_err = QString::fromUtf8(process.readAllStandardError());
    // An exit code means something only after a normal exit.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Each finding is the start of a printed line without its file name: line, column, severity and
// text. Some rows stop before the end of the message and so leave the rest unchecked.
void TestPlanLint::namesEachFault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("finding"); // LINE: text; empty for a clean plan

    QTest::newRow("clean") << QByteArray("Back on Monday.\r\n\tTab and caf\xc3\xa9 are fine.\r\n")
                           << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("stray escape")
        << QByteArray("Hello\r\n\x1b[31mred\r\n")
        << QStringLiteral(
               "2:1: error: control character 0x1B (^[) at column 1: shown as ^[ [TLV002]");
    // One finding stands for both bytes: the first gives the column, the second is only counted.
    QTest::newRow("two controls on a line")
        << QByteArray("a\x07\x07\r\n")
        << QStringLiteral("1:2: error: control character 0x07 (^G) at column 2: shown as ^G (and 1 "
                          "more on this line) "
                          "[TLV002]");
    // Only a CR directly before LF belongs to a line end. The one after "a" does not, so it counts
    // as a control character and the line number stays 1.
    QTest::newRow("carriage return inside a line") << QByteArray(
        "a\rb\r\n") << QStringLiteral("1:2: error: control character 0x0D (^M) at column 2");
    // The bytes C2 9B are valid UTF-8 for U+009B. The digit 2 is written as \x32 because a plain 2
    // after \x9b would be read as part of that escape.
    QTest::newRow("C1 control in UTF-8")
        << QByteArray("ok\r\n\xc2\x9b\x32J\r\n")
        << QStringLiteral("2:1: error: control character U+009B (\\x9B) at column 1");
    // The literal is split because the "e" of "exe" would otherwise continue the hex escape before
    // it. Four characters come first, hence column 5.
    QTest::newRow("right-to-left override")
        << QByteArray("gnp.\xe2\x80\xae"
                      "exe\r\n")
        << QStringLiteral(
               "1:5: error: invisible or bidirectional character U+202E (<U+202E>) at column 5");
    // E9 opens a three-byte sequence in UTF-8, but a CR follows where a continuation byte must
    // stand.
    QTest::newRow("Latin-1") << QByteArray("ok\r\nCaf\xe9\r\n")
                             << QStringLiteral(
                                    "2:4: error: invalid UTF-8: byte 0xE9 at column 4 [TLV001]");
    // C0 AF would be a two-byte spelling of "/", which UTF-8 forbids; the first byte is the one
    // named.
    QTest::newRow("overlong form") << QByteArray(
        "\xc0\xaf\r\n") << QStringLiteral("1:1: error: invalid UTF-8: byte 0xC0 at column 1");
    // E2 needs two more bytes and only one is left, so the column is that of the byte that opened
    // the sequence.
    QTest::newRow("cut sequence at the end") << QByteArray(
        "x\xe2\x82") << QStringLiteral("1:2: error: invalid UTF-8: byte 0xE2 at column 2");
    // The column is that of the LF itself, just after the three letters.
    QTest::newRow("bare LF") << QByteArray("one\ntwo\n")
                             << QStringLiteral("1:4: error: lines end in a bare LF");
    QTest::newRow("mixed line ends")
        << QByteArray("one\r\ntwo\nthree\r\n")
        << QStringLiteral(
               "2:4: error: mixed line ends: this line ends in a bare LF, 2 lines end in "
               "CR LF and 1 in a bare LF [TLV007]");
    // The odd one out is named, also when it is the first line.
    QTest::newRow("mixed, the first line odd")
        << QByteArray("a bare\nb\r\nc\r\nd\r\n")
        << QStringLiteral(
               "1:7: error: mixed line ends: this line ends in a bare LF, 3 lines end in "
               "CR LF and 1 in a bare LF [TLV007]");
    // Here CR LF is the odd one out, and the column is that of its CR: "c" is column 1, the CR
    // column 2.
    QTest::newRow("mixed, mostly bare")
        << QByteArray("a\nb\nc\r\nd\n")
        << QStringLiteral("3:2: error: mixed line ends: this line ends in CR LF, 1 lines end in CR "
                          "LF and 3 in a bare LF");
    // The CR counts towards the limit and the LF does not: 254 + 1 = 255 still fits.
    QTest::newRow("254 bytes and CR") << QByteArray(254, 'x') + "\r\n" << QString();
    QTest::newRow("255 bytes and CR")
        << QByteArray(255, 'x') + "\r\n"
        << QStringLiteral("1:256: error: line of 256 bytes with its CR: the reply view keeps 255 "
                          "bytes a line");
    // The column is the first byte past the limit, 256, however long the line is; 300 + 1 gives
    // the 301 in the message.
    QTest::newRow("long line") << "short\r\n" + QByteArray(300, 'x') + "\r\n"
                               << QStringLiteral("2:256: error: line of 301 bytes with its CR");
    QTest::newRow("200 lines") << lines(200, "x\r\n") << QString();
    QTest::newRow("201 lines") << lines(201,
        "x\r\n") << QStringLiteral("201:1: error: more than 200 lines: the reply view holds 200");
    // 200 lines of 402 bytes make 80400, cut to 70000, which is above 65536. These lines are also
    // over the line limit, so the warning is one of several findings.
    QTest::newRow("over 64 KB") << lines(200, QByteArray(400, 'x') + "\r\n").left(70000)
                                << QStringLiteral(
                                       "1:1: warning: 70000 bytes: many clients show a plan");
}

void TestPlanLint::namesEachFault()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, finding);
    const QString file = write(QStringLiteral("elsewhere/ann.pln"), content);
    const int status = lint({file});
    QCOMPARE(m_err, QString());
    if (finding.isEmpty()) {
        QCOMPARE(m_out, QString());
        QCOMPARE(status, 0);
        return;
    }
    QCOMPARE(status, 1);
    const QStringList printed = m_out.split(u'\n', Qt::SkipEmptyParts);
    const QString expected = file + u':' + finding;
    // The expected finding may stand anywhere in the output, since one file can have several
    // faults.
    QVERIFY2(std::any_of(printed.begin(), printed.end(),
                 [&](const QString &line) { return line.startsWith(expected); }),
        qPrintable(m_out));
    // Every printed line must name the file, so a summary or a message broken over two lines would
    // fail here.
    for (const QString &line : printed)
        QVERIFY2(line.startsWith(file + u':'), qPrintable(line));
}

void TestPlanLint::severalFilesInOneRun()
{
    const QString clean = write(QStringLiteral("elsewhere/clean.pln"), "Fine.\r\n");
    const QString escape = write(QStringLiteral("elsewhere/escape.pln"), "\x1b[2J\r\n");
    const QString latin1 = write(QStringLiteral("elsewhere/latin1.pln"), "ok\r\n\xe9t\xe9\r\n");

    QCOMPARE(lint({clean, escape, latin1}), 1);
    // The whole output is compared: findings come in the order of the arguments, and the clean
    // file adds nothing.
    QCOMPARE(m_out,
        escape
            + QStringLiteral(
                ":1:1: error: control character 0x1B (^[) at column 1: shown as ^[ [TLV002]\n")
            + latin1
            + QStringLiteral(":2:1: error: invalid UTF-8: byte 0xE9 at column 1 (and 1 more on "
                             "this line) [TLV001]\n"));

    // A file that cannot be read does not stop the others being checked.
    const QString missing = path(QStringLiteral("elsewhere/missing.pln"));
    // The missing file comes first, so the run has to go on past it. Status 2 outranks the 1 that
    // the escape alone would give.
    QCOMPARE(lint({missing, escape, clean}), 2);
    QVERIFY2(m_out.startsWith(missing + QStringLiteral(":1:1: error: cannot be read: ")),
        qPrintable(m_out));
    // The line feed in front makes sure that the finding starts a line of its own.
    QVERIFY(m_out.contains(u'\n' + escape + QStringLiteral(":1:1:")));
}

void TestPlanLint::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("directory") << QStringLiteral("directory");
    // Opening a pipe for reading normally waits for a writer, and none comes here. A lint that
    // waited would run into the time limit in lint and give -1.
    QTest::newRow("pipe: no hang") << QStringLiteral("pipe");
    QTest::newRow("no read permission") << QStringLiteral("mode 000");
}

// The "missing" row has no branch below: the file is simply never made.
void TestPlanLint::unreadableFile()
{
    QFETCH(QString, kind);
    const QString file = path(QStringLiteral("elsewhere/x.pln"));
    if (kind == QStringLiteral("directory")) {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QStringLiteral("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == QStringLiteral("mode 000")) {
        // Permission bits do not stop root from reading, so the case cannot be set up.
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000");
        write(QStringLiteral("elsewhere/x.pln"), "Fine.\r\n");
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    }
    QCOMPARE(lint({file}), 2);
    QCOMPARE(m_err, QString());
    QVERIFY2(m_out.startsWith(file + QStringLiteral(":1:1: error: cannot be read: ")),
        qPrintable(m_out));
    // Only the start and the end are compared; the reason between them differs with the kind.
    QVERIFY2(m_out.endsWith(QStringLiteral(" [TLV011]\n")), qPrintable(m_out));
}

void TestPlanLint::serverDirectoryRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("finding"); // empty when the server sends the file
    QTest::newRow("own file") << QStringLiteral("file") << QString();
    QTest::newRow("own link to own file") << QStringLiteral("own link") << QString();
    QTest::newRow("another user's link")
        << QStringLiteral("foreign link")
        << QStringLiteral("1:1: error: the server would not send this file: it is a symbolic link");
    QTest::newRow("no request names it") << QStringLiteral(
        "not .pln") << QStringLiteral("1:1: error: no Finger request names this file");
}

void TestPlanLint::serverDirectoryRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, finding);
    // Lies outside the server directory and is used only by the rows that make a link to it.
    const QString target = write(QStringLiteral("elsewhere/real.pln"), "Mine.\r\n");
    QString file = path(QStringLiteral("plans/ann.pln"));
    if (kind == QStringLiteral("file")) {
        write(QStringLiteral("plans/ann.pln"), "Mine.\r\n");
    } else if (kind == QStringLiteral("not .pln")) {
        // file changes too, because the finding must name ann.txt and not ann.pln.
        file = write(QStringLiteral("plans/ann.txt"), "Mine.\r\n");
    } else {
        QVERIFY(QFile::link(target, file));
        // For an ordinary user the link and its target already have the same owner, so nothing
        // needs changing.
        if (kind == QStringLiteral("own link") && ::geteuid() == 0) {
            // Root's files are never served through a link: the link and
            // its file are given to one ordinary user.
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
            // lchown changes the link itself, where chown would follow it to the target.
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        if (kind == QStringLiteral("foreign link")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a link to another user");
            // Only the link changes hands. Its target stays root's, so the two owners differ.
            QCOMPARE(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
    }
    const int status = lint({file});
    if (finding.isEmpty()) {
        QCOMPARE(m_out, QString());
        QCOMPARE(status, 0);
    } else {
        QVERIFY2(m_out.startsWith(file + u':' + finding), qPrintable(m_out));
        QCOMPARE(status, 1);
    }
}

void TestPlanLint::jsonList()
{
    const QString clean = write(QStringLiteral("elsewhere/clean.pln"), "Fine.\r\n");
    const QString mixed = write(QStringLiteral("elsewhere/mixed.pln"), "a\r\nb \x1b\r\nc\n");
    QCOMPARE(lint({clean, mixed}, {QStringLiteral("--format=json")}), 1);
    QCOMPARE(m_err, QString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(m_out));
    const QJsonArray list = document.array();
    QCOMPARE(list.size(), 2);
    const QJsonObject control = list[0].toObject();
    // QJsonObject gives its keys sorted, so this list is alphabetical. A key added to the output
    // or dropped from it fails the comparison.
    QCOMPARE(control.keys(),
        (QStringList {QStringLiteral("code"), QStringLiteral("column"), QStringLiteral("file"),
            QStringLiteral("line"), QStringLiteral("message"), QStringLiteral("severity")}));
    QCOMPARE(control[QStringLiteral("file")].toString(), mixed);
    QCOMPARE(control[QStringLiteral("line")].toInt(), 2);
    QCOMPARE(control[QStringLiteral("column")].toInt(), 3);
    QCOMPARE(control[QStringLiteral("severity")].toString(), QStringLiteral("error"));
    QCOMPARE(control[QStringLiteral("code")].toString(), QStringLiteral("TLV002"));
    QVERIFY(control[QStringLiteral("message")].toString().startsWith(
        QStringLiteral("control character 0x1B")));
    QCOMPARE(list[1].toObject()[QStringLiteral("code")].toString(), QStringLiteral("TLV007"));
    QCOMPARE(list[1].toObject()[QStringLiteral("line")].toInt(), 3);

    QCOMPARE(lint({clean}, {QStringLiteral("--format=json")}), 0);
    // Without findings the output is still a valid JSON array, not empty text as in the plain
    // format.
    QCOMPARE(m_out, QStringLiteral("[]\n"));
}

void TestPlanLint::fixTwice_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<int>("statusLeft");
    QTest::addColumn<QString>("left"); // a finding left, empty for none
    QTest::newRow("bare LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << 0 << QString();
    // Line ends are converted, but none is added after a last line that has none.
    QTest::newRow("mixed, no final end")
        << QByteArray("a\nb\r\nc") << QByteArray("a\r\nb\r\nc") << 0 << QString();
    // Only the bare LF changes. The escape and the invalid byte stay as they were and keep the
    // status at 1.
    QTest::newRow("the rest is left")
        << QByteArray("\x1b[2J\ncaf\xe9\r\n") << QByteArray("\x1b[2J\r\ncaf\xe9\r\n") << 1
        << QStringLiteral("[TLV001]");
    QTest::newRow("nothing to fix")
        << QByteArray("\x07\r\n") << QByteArray("\x07\r\n") << 1 << QStringLiteral("[TLV002]");
}

void TestPlanLint::fixTwice()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, fixed);
    QFETCH(int, statusLeft);
    QFETCH(QString, left);
    const QString file = write(QStringLiteral("elsewhere/ann.pln"), content);
    // Mode 0640 differs from what a newly created file usually gets, so a fix that lost the mode
    // would show below.
    QVERIFY(QFile::setPermissions(
        file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QCOMPARE(lint({file}, {QStringLiteral("--fix")}), statusLeft);
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), fixed);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits with the set-id and sticky bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    // The note on standard error appears exactly when the row expects the bytes to change.
    QCOMPARE(m_err.contains(QStringLiteral(": fixed: ")), content != fixed);
    QVERIFY2(left.isEmpty() ? m_out.isEmpty() : m_out.contains(left), qPrintable(m_out));
    // The findings describe the file after the fix, so no line-end fault may remain among them.
    QVERIFY(
        !m_out.contains(QStringLiteral("[TLV006]")) && !m_out.contains(QStringLiteral("[TLV007]")));

    // A second run finds nothing to fix and changes nothing.
    QCOMPARE(lint({file}, {QStringLiteral("--fix")}), statusLeft);
    QCOMPARE(m_err, QString());
    // Opened again so that it is read from its start, with what the second run left in it.
    read.close();
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), fixed);
}

void TestPlanLint::largeFileNotRead()
{
    // Sparse: no disk taken, and none of it may be read into memory.
    const QString file = write(QStringLiteral("elsewhere/huge.pln"), QByteArray());
    // qint64 comes first so that the product is worked out in 64 bits: 2147483648 is one more than
    // a 32-bit int holds.
    QVERIFY(QFile::resize(file, qint64(2) * 1024 * 1024 * 1024));
    // With --fix the size limit must hold as well, although fixing needs the content.
    QCOMPARE(lint({file}, {QStringLiteral("--fix")}), 2);
    QCOMPARE(m_out,
        file
            + QStringLiteral(":1:1: error: cannot be read: larger than 4194304 bytes; not read "
                             "[TLV011]\n"));
}

void TestPlanLint::terminalIsNotSteeredByNames()
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("no script(1) to give the lint a terminal");
    // As raw bytes this name would set the terminal's title and then clear its screen.
    const QByteArray hostile = "x\x1b]0;OWNED\x07\x1b[2J.pln";
    write(QStringLiteral("elsewhere/") + QFile::decodeName(hostile), "a\x1b[31m\r\n");
    QProcess process;
    // The shell expands x* here, so the name reaches the lint without being quoted in the command.
    process.setWorkingDirectory(path(QStringLiteral("elsewhere")));
    // script(1) runs the lint with a terminal as its standard output.
    process.start(QStringLiteral("script"),
        {QStringLiteral("-qec"), QStringLiteral(TOLVANE_BINARY) + QStringLiteral(" --lint-plan x*"),
            QStringLiteral("/dev/null")});
    QVERIFY(process.waitForFinished(20000));
    const QByteArray out = process.readAllStandardOutput();
    // Covers both sources of control bytes, the file's name and its content, which has an escape
    // of its own.
    QVERIFY2(!out.contains('\x1b') && !out.contains('\x07'), out.constData());
    // The name is still recognisable, with ESC shown as ^[ and BEL as ^G. Column 2 is the escape
    // in the content, after the "a".
    QVERIFY2(
        out.contains("x^[]0;OWNED^G^[[2J.pln:1:2: error: control character 0x1B"), out.constData());
}

// Needs no display: the application object is a QCoreApplication.
QTEST_GUILESS_MAIN(TestPlanLint)
#include "tst_planlint.moc"
