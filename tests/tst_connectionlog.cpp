/*
 * Writes request lines through ConnectionLog and reads the file back from disk to see what really
 * arrived. init() gives each row a new temporary directory, and where whole lines are compared the
 * log gets a fixed clock, so the expected text can be worked out beforehand. The tests follow a
 * log's life: open() takes ownership and empties the file, writeRequestLine() appends, reopen()
 * goes to a new file after a rotation, and close() lets the next owner in. Others place links,
 * pipes, directories and foreign files at the path, and check that the log refuses them and leaves
 * what lies behind them alone.
 */
#include "server/ConnectionLog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far from midnight, so lines made with it carry the time as well as the date.
const QDateTime Afternoon(QDate(2024, 3, 9), QTime(14, 5, 7, 250));

QByteArray stamp(const QDateTime &when, bool withTime)
{
    // The system's locale decides the format, so the expected text is built with it at run time
    // instead of being written out here.
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (withTime)
        text += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return text.toUtf8();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that is missing or can't be opened gives this marker, so it can't pass for an empty
    // log in the tests that expect one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What another user of the directory can put at the log's path.
void addUnsafeKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file") << QStringLiteral("link");
    QTest::newRow("dangling link") << QStringLiteral("dangling");
    QTest::newRow("second name of a file") << QStringLiteral("hardlink");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("directory") << QStringLiteral("directory");
    QTest::newRow("another user's file") << QStringLiteral("foreign");
}

// Puts such a thing at path; the links and the second name are of target
// (which a dangling link's caller has removed), the foreign file a copy of it.
bool placeUnsafe(const QString &kind, const QByteArray &path, const QByteArray &target)
{
    // symlink() does not ask whether its target exists, so one call serves both kinds of link.
    if (kind == QLatin1String("link") || kind == QLatin1String("dangling"))
        return ::symlink(target.constData(), path.constData()) == 0;
    // A second name needs an existing target on the same file system; the callers keep both in one
    // directory.
    if (kind == QLatin1String("hardlink"))
        return ::link(target.constData(), path.constData()) == 0;
    // Opening a fifo for writing normally waits for a reader, and there is none here.
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(path.constData(), 0600) == 0; // must not block
    if (kind == QLatin1String("directory"))
        return ::mkdir(path.constData(), 0700) == 0;
    // Giving a file away needs root, so callers skip this kind for other users. chown() runs only
    // if the copy was made.
    return QFile::copy(QFile::decodeName(target), QFile::decodeName(path))
        && ::chown(path.constData(), 65534, 65534) == 0;
}

} // namespace

class TestConnectionLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lineFormat_data();
    void lineFormat();
    void timeLeftOutJustAfterMidnight_data();
    void timeLeftOutJustAfterMidnight();
    void eachLineIsOnDiskAtOnce();
    void openEmptiesEarlierLog();
    void unwritableLogDropsLines();
    void failedWriteLeavesNoPartLine();
    void escapedKeepsUtf8_data();
    void escapedKeepsUtf8();
    void cutKeepsWholeCharacters_data();
    void cutKeepsWholeCharacters();
    void refusesUnsafeLog_data();
    void refusesUnsafeLog();
    void secondProcessLeavesOwnedLogAlone();
    void rotationByCopyTruncateLeavesNoGap();
    void reopenFollowsRotation();
    void refusedReopenKeepsTheLog_data();
    void refusedReopenKeepsTheLog();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Where the log goes; nothing exists there until a test opens a log or places something.
    QString m_path;
};

void TestConnectionLog::init()
{
    // Assigning the new directory destroys the one before, with the files left in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("tolvane.log"));
}

// The expected text has no line end; lineFormat() adds CR LF. The limit of 255 therefore counts
// the text alone, and the line in the file may be 257 bytes long.
void TestConnectionLog::lineFormat_data()
{
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray when = stamp(Afternoon, true);
    QTest::newRow("known host") << QByteArray("client.example.org") << QByteArray("joe")
                                << "Connection from client.example.org. Date and time: " + when
            + ". Looking at joe.";
    QTest::newRow("unknown host, empty query")
        << QByteArray() << QByteArray("defaults")
        << "Connection from . Date and time: " + when + ". Looking at defaults.";
    QTest::newRow("empty name") << QByteArray("h") << QByteArray()
                                << "Connection from h. Date and time: " + when + ". Looking at .";
    // CR and LF come out as visible escapes, so a name can't start a second line that looks like a
    // real entry.
    QTest::newRow("forged line in name")
        << QByteArray("h") << QByteArray("x.\r\nConnection from evil")
        << "Connection from h. Date and time: " + when
            + ". Looking at x.\\x0D\\x0AConnection from evil.";
    // The count of 8 covers the text up to the DEL byte. ESC is escaped as well, so showing the
    // log does not clear a terminal.
    QTest::newRow("hostile peer name")
        << QByteArray("a\nb\x1b[2J\x7f", 8) << QByteArray("joe")
        << "Connection from a\\x0Ab\\x1B[2J\\x7F. Date and time: " + when + ". Looking at joe.";
    // The backslash is doubled, so a typed \x0a stays different from an escaped line feed. The
    // count of 7 keeps the NUL and the "b" after it.
    QTest::newRow("nul and backslash")
        << QByteArray("h") << QByteArray("a\\x0a\0b", 7)
        << "Connection from h. Date and time: " + when + ". Looking at a\\\\x0a\\x00b.";
    // Names are put in as they are: neither printf directives nor the place markers of
    // QString::arg() are expanded.
    QTest::newRow("format directives literal")
        << QByteArray("%s%n%d") << QByteArray("%1%2")
        << "Connection from %s%n%d. Date and time: " + when + ". Looking at %1%2.";
    // The literals are split because "2" is a hex digit and would be read as part of the escape
    // before it. Both the bare byte 9B and its UTF-8 form C2 9B are escaped, byte by byte.
    QTest::newRow("c1 controls") << QByteArray("a\x9b"
                                               "2J")
                                 << QByteArray("x\xc2\x9b"
                                               "2J\xc2\x85y")
                                 << "Connection from a\\x9B2J. Date and time: " + when
            + ". Looking at x\\xC2\\x9B2J\\xC2\\x85y.";
    QTest::newRow("utf-8 kept") << QByteArray("h") << QByteArray("j\xc3\xb6rg")
                                << "Connection from h. Date and time: " + when
            + ". Looking at j\xc3\xb6rg.";
    // The fixed text takes 47 bytes and the date some more, so 253 letters always run over and the
    // closing dot is cut off too.
    const QByteArray longName(253, 'n');
    QTest::newRow("cut at 255") << QByteArray("h") << longName
                                << ("Connection from h. Date and time: " + when + ". Looking at "
                                       + longName + ".")
                                       .left(255);
    // Each tab becomes four bytes, 800 in all. The cut comes after the escaping, so it may fall
    // inside an escape.
    QTest::newRow("escapes cut at 255")
        << QByteArray("h") << QByteArray(200, '\t')
        << ("Connection from h. Date and time: " + when + ". Looking at "
               + QByteArray("\\x09").repeated(200))
               .left(255);
}

void TestConnectionLog::lineFormat()
{
    QFETCH(QByteArray, peer);
    QFETCH(QByteArray, plan);
    QFETCH(QByteArray, expected);
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    log.writeRequestLine(ShortText(peer), ShortText(plan));
    // The log is still open here, so the line must have reached the file without a close().
    QCOMPARE(readAll(m_path), expected + "\r\n");
}

// The time is left out for the first second of the day, that is while it is below 1000 ms: 999
// gives the date alone, 1000 gives both.
void TestConnectionLog::timeLeftOutJustAfterMidnight_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("withTime");
    QTest::newRow("midnight") << QTime(0, 0, 0, 0) << false;
    QTest::newRow("999 ms past") << QTime(0, 0, 0, 999) << false;
    QTest::newRow("one second past") << QTime(0, 0, 1, 0) << true;
    QTest::newRow("just before midnight") << QTime(23, 59, 59, 999) << true;
}

void TestConnectionLog::timeLeftOutJustAfterMidnight()
{
    QFETCH(QTime, time);
    QFETCH(bool, withTime);
    const QDateTime when(QDate(2024, 12, 31), time);
    QCOMPARE(ConnectionLog::dateAndTime(when), stamp(when, withTime));
    // A second look that does not rest on how stamp() writes the time: the text begins with the
    // date either way and is longer only when a time is due.
    const QByteArray date = stamp(when, false);
    QVERIFY(ConnectionLog::dateAndTime(when).startsWith(date));
    QCOMPARE(ConnectionLog::dateAndTime(when) != date, withTime);
}

void TestConnectionLog::eachLineIsOnDiskAtOnce()
{
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    QVERIFY(log.isOpen());
    // requestLine() gives the text without its line end, so CR LF is added for the comparison.
    const QByteArray first = ConnectionLog::requestLine("a", "joe", Afternoon).bytes() + "\r\n";
    const QByteArray second = ConnectionLog::requestLine("b", "ann", Afternoon).bytes() + "\r\n";
    log.writeRequestLine("a", "joe");
    QCOMPARE(readAll(m_path), first);
    log.writeRequestLine("b", "ann");
    QCOMPARE(readAll(m_path), first + second);
    log.close();
    QVERIFY(!log.isOpen());
    // After close() a line is dropped quietly; writing does not open the file again.
    log.writeRequestLine("c", "lost");
    QCOMPARE(readAll(m_path), first + second);
}

void TestConnectionLog::openEmptiesEarlierLog()
{
    {
        // The block ends this log before the next one opens. While it lived, the second open()
        // would be refused, as the file would still have an owner.
        ConnectionLog log;
        QVERIFY(log.open(ShortText::fromString(m_path)));
        log.writeRequestLine("a", "joe");
    }
    // Makes sure there was something to empty.
    QVERIFY(!readAll(m_path).isEmpty());
    ConnectionLog second;
    QVERIFY(second.open(ShortText::fromString(m_path)));
    QCOMPARE(readAll(m_path), QByteArray());
}

void TestConnectionLog::unwritableLogDropsLines()
{
    ConnectionLog log;
    QVERIFY(!log.open(ShortText::fromString(m_dir->filePath(QStringLiteral("no/such/dir.log")))));
    QVERIFY(!log.isOpen());
    // Writing without an open file must do nothing, and not crash.
    log.writeRequestLine("a", "joe");
    // 13 bytes: the name, a NUL and an "x". A system call would stop at the NUL and open
    // "tolvane.log", so such a path is refused whole.
    QVERIFY(!log.open(ShortText(QByteArray("tolvane.log\0x", 13))));
    QVERIFY(!log.open(ShortText()));
    // A device is no log, even one that takes writes.
    QVERIFY(!log.open("/dev/null"));
}

void TestConnectionLog::failedWriteLeavesNoPartLine()
{
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    const QByteArray first = ConnectionLog::requestLine("a", "joe", Afternoon).bytes() + "\r\n";
    log.writeRequestLine("a", "joe");
    // A file size limit makes the next write stop half-way, as a full disk does.
    rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write comes back short or fails
    // instead. It is set before the limit is lowered and put back after the limit is raised.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Leaves room for ten bytes of the next line, which the log has to take back. Only the soft
    // limit changes, so it can be raised again without special rights.
    small.rlim_cur = rlim_t(first.size() + 10);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    log.writeRequestLine("b", "ann");
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(readAll(m_path), first);
    // With the limit gone, the next line must follow directly after the first, with no remains and
    // no gap.
    log.writeRequestLine("c", "bob");
    QCOMPARE(readAll(m_path),
        first + ConnectionLog::requestLine("c", "bob", Afternoon).bytes() + "\r\n");
}

void TestConnectionLog::escapedKeepsUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // The arguments are made from plain C strings, so a row can't hold a NUL byte.
    const auto row = [](const char *tag, QByteArray text, QByteArray expected) {
        QTest::newRow(tag) << text << expected;
    };
    row("two-byte character",
        "\xc5\x81"
        "ukasz",
        "\xc5\x81"
        "ukasz");
    row("three-byte character", "it\xe2\x80\x99s", "it\xe2\x80\x99s");
    row("four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80");
    // Valid UTF-8, but for the control character U+0085, so both bytes are escaped.
    row("c1 code point",
        "a\xc2\x85"
        "b",
        "a\\xC2\\x85b");
    row("lone c1 byte",
        "a\x85"
        "b",
        "a\\x85b");
    row("latin-1 letter", "j\xf6rg", "j\\xF6rg");
    row("truncated at the end", "ab\xe2\x80", "ab\\xE2\\x80");
    // Only the broken sequence is escaped: C5 lacks its second byte, yet the "a" that follows is
    // kept as a letter.
    row("truncated before ascii",
        "\xc5"
        "a\xe2\x80"
        "b",
        "\\xC5a\\xE2\\x80b");
    // C0 AF would decode to 2F, a slash, in more bytes than it needs. UTF-8 forbids such forms, so
    // they count as broken bytes, as do the surrogate and the value past U+10FFFF below.
    row("overlong slash", "\xc0\xaf", "\\xC0\\xAF");
    row("overlong three bytes", "\xe0\x80\xaf", "\\xE0\\x80\\xAF");
    row("surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80");
    row("above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80");
    // These bytes are valid and are no control codes, but would make a viewer show "exe"
    // backwards. The character is therefore named by its code point: E2 80 AE gives 202E.
    row("right-to-left override",
        "txt.\xe2\x80\xae"
        "exe",
        "txt.<U+202E>exe");
    row("isolates",
        "\xe2\x81\xa6"
        "a\xe2\x81\xa9",
        "<U+2066>a<U+2069>");
    row("marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "<U+200E><U+200F><U+061C>");
    row("invisible characters",
        "a\xe2\x80\x8b"
        "b\xef\xbb\xbf",
        "a<U+200B>b<U+FEFF>");
    row("backslash", "a\\b", "a\\\\b");
}

void TestConnectionLog::escapedKeepsUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const QByteArray escaped = ConnectionLog::escaped(text);
    QCOMPARE(escaped, expected);
    // Whatever bytes went in, what comes out must be valid UTF-8.
    QVERIFY(QUtf8StringView(escaped).isValidUtf8());
}

void TestConnectionLog::cutKeepsWholeCharacters_data()
{
    QTest::addColumn<int>("padding");
    QTest::addColumn<QByteArray>("character");
    // Shifting the text by 0, 1 and 2 bytes moves the limit to each possible place within a two-
    // or three-byte character, however long the date is on this machine.
    for (int padding = 0; padding < 3; ++padding) {
        QTest::addRow("two bytes, padding %d", padding) << padding << QByteArray("\xc5\x81");
        QTest::addRow("three bytes, padding %d", padding) << padding << QByteArray("\xe2\x80\x99");
    }
    QTest::addRow("four bytes") << 1 << QByteArray("\xf0\x9f\x98\x80");
}

void TestConnectionLog::cutKeepsWholeCharacters()
{
    QFETCH(int, padding);
    QFETCH(QByteArray, character);
    const QByteArray plan = QByteArray(padding, 'p') + character.repeated(100);
    const QByteArray line = ConnectionLog::requestLine("h", ShortText(plan), Afternoon).bytes();
    QVERIFY(QUtf8StringView(line).isValidUtf8());
    // No more may be lost than part of one character. Say the date takes 20 bytes: 188 remain
    // after the fixed text, 62 characters of three bytes fill 186, and the line has 253. With one
    // byte of padding it has 254, with two exactly 255.
    QVERIFY(line.size() > 255 - character.size());
    QVERIFY(line.size() <= 255);
}

void TestConnectionLog::refusesUnsafeLog_data()
{
    addUnsafeKinds();
}

void TestConnectionLog::refusesUnsafeLog()
{
    QFETCH(QString, kind);
    const QByteArray log = QFile::encodeName(m_path);
    const QString target = m_dir->filePath(QStringLiteral("profile"));
    const QByteArray before = "echo safe\n";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    if (kind == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    // Removed before the link is placed, so that the link leads nowhere; open() must not create a
    // file through it.
    if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::remove(target));
    QVERIFY(placeUnsafe(kind, log, QFile::encodeName(target)));
    ConnectionLog opened;
    QVERIFY(!opened.open(ShortText(log)));
    QVERIFY(!opened.isOpen());
    QCOMPARE(opened.failureText(), QStringLiteral("I can not write the log file!"));
    // Must be dropped, since the log was refused; the checks below would see it otherwise.
    opened.writeRequestLine("evil", "x");
    // Nothing was emptied, written or created behind the name.
    if (kind == QLatin1String("dangling"))
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(readAll(target), before);
    // Here the target is just the source of the copy, so the foreign file itself has to be read as
    // well.
    if (kind == QLatin1String("foreign"))
        QCOMPARE(readAll(m_path), before);
}

void TestConnectionLog::secondProcessLeavesOwnedLogAlone()
{
    ConnectionLog first([] { return Afternoon; });
    QVERIFY(first.open(ShortText::fromString(m_path)));
    first.writeRequestLine("a", "joe");
    const QByteArray line = readAll(m_path);
    QVERIFY(!line.isEmpty());

    // A second program on the same directory (its lock is the same kind as
    // another process's) neither empties nor writes the log.
    ConnectionLog second([] { return Afternoon; });
    QVERIFY(!second.open(ShortText::fromString(m_path)));
    // A log owned by someone else gets a message of its own, different from the one for a path
    // that can't be used.
    QVERIFY(second.failureText() != QStringLiteral("I can not write the log file!"));
    second.writeRequestLine("b", "ann");
    QCOMPARE(readAll(m_path), line);
    first.writeRequestLine("a", "joe");
    // The refused open() has not disturbed the owner, which goes on at the end of its file.
    QCOMPARE(readAll(m_path), line + line);

    // Once the owner is gone, the next start owns and empties it.
    first.close();
    // The same object may try again after a refusal.
    QVERIFY(second.open(ShortText::fromString(m_path)));
    QCOMPARE(readAll(m_path), QByteArray());
}

void TestConnectionLog::rotationByCopyTruncateLeavesNoGap()
{
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    log.writeRequestLine("a", "joe");
    log.writeRequestLine("b", "ann");
    // Empties the file by its path while the log holds it open. A log that went on at its old
    // offset would leave a run of zero bytes the length of two lines; the next line must start at
    // byte 0.
    QVERIFY(QFile::resize(m_path, 0));
    log.writeRequestLine("c", "bob");
    QCOMPARE(readAll(m_path), ConnectionLog::requestLine("c", "bob", Afternoon).bytes() + "\r\n");
}

// The same line is written each time, so its bytes serve as the unit for counting lines in both
// files.
void TestConnectionLog::reopenFollowsRotation()
{
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText::fromString(m_path)));
    log.writeRequestLine("a", "joe");
    const QByteArray first = readAll(m_path);

    // Not rotated: the same file goes on, nothing emptied.
    QCOMPARE(log.reopen(), ConnectionLog::Reopen::Done);
    log.writeRequestLine("a", "joe");
    QCOMPARE(readAll(m_path), first + first);

    // Moved away: a new log at the path, the old one keeps its lines.
    const QString rotated = m_path + QStringLiteral(".1");
    // The open file goes along with the rename, so without reopen() lines would continue in the
    // rotated file.
    QCOMPARE(
        ::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(rotated).constData()), 0);
    QCOMPARE(log.reopen(), ConnectionLog::Reopen::Done);
    log.writeRequestLine("a", "joe");
    QCOMPARE(readAll(m_path), first);
    // Still two lines: after reopen() nothing more goes to the old file.
    QCOMPARE(readAll(rotated), first + first);
}

void TestConnectionLog::refusedReopenKeepsTheLog_data()
{
    addUnsafeKinds();
}

// Whoever may write the directory puts something in place of a rotated log:
// the lines go on in the log already open, the refusal is told once, and the
// next reopen after the path is clear again opens a new log there.
void TestConnectionLog::refusedReopenKeepsTheLog()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    const QByteArray path = QFile::encodeName(m_path);
    const QString rotated = m_path + QStringLiteral(".1");
    const QByteArray rotatedName = QFile::encodeName(rotated);
    const QByteArray other = QFile::encodeName(m_dir->filePath(QStringLiteral("other")));
    ConnectionLog log([] { return Afternoon; });
    QVERIFY(log.open(ShortText(path)));
    log.writeRequestLine("a", "joe");
    const QByteArray line = readAll(m_path);
    // Renamed first, because the path has to be free before something else can be placed there.
    QCOMPARE(::rename(path.constData(), rotatedName.constData()), 0);
    {
        QFile file(QFile::decodeName(other));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A link to the rotated log itself, which the log still holds, is no better.
    QByteArray target = other;
    // Following this link would lead back to the file already open, which could look like a good
    // result; the link must be refused all the same.
    if (kind == QLatin1String("link"))
        target = rotatedName;
    else if (kind == QLatin1String("dangling"))
        target = "no-such-file";
    QVERIFY(placeUnsafe(kind, path, target));

    QCOMPARE(log.reopen(), ConnectionLog::Reopen::Refused);
    QVERIFY(log.isOpen());
    QVERIFY(log.reopenFailureText().contains(QFile::decodeName(path)));
    log.writeRequestLine("a", "joe");
    // A second refusal in a row has its own result, so the caller can report the first and keep
    // quiet about the rest.
    QCOMPARE(log.reopen(), ConnectionLog::Reopen::StillRefused);
    log.writeRequestLine("a", "joe");
    // One line from before the rotation and one after each of the two refusals.
    QCOMPARE(readAll(rotated), line + line + line);

    // QFile::remove() does not remove a directory, so rmdir() takes that kind. For a link, the
    // link itself goes and its target stays.
    QVERIFY(QFile::remove(m_path) || QDir(m_dir->path()).rmdir(QStringLiteral("tolvane.log")));
    QCOMPARE(log.reopen(), ConnectionLog::Reopen::Done);
    log.writeRequestLine("a", "joe");
    QCOMPARE(readAll(m_path), line);
    // Still three: the line written after the successful reopen() went to the new file.
    QCOMPARE(readAll(rotated), line + line + line);
}

QTEST_GUILESS_MAIN(TestConnectionLog)
#include "tst_connectionlog.moc"
