/*
 * Checks how settings are read from an ini file and how they are written back without disturbing
 * the rest of it. Cases put literal bytes into a temporary directory made anew for each test, open
 * them through TIniFile, and compare either the value that Settings or ServerSettings derives or
 * the exact bytes left after a write. What the code tells the user is caught by a sink into
 * m_messages, so refusals can be checked by their text and their number. The last tests make
 * saving fail or cut it off, by file modes, missing files, links and a killed process, and look at
 * what is left on disk.
 */
#include "core/ServerSettings.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "platform/ProfileFile.h"
#include "platform/UserMessages.h"
#include "server/ConnectionLog.h"
#include "server/FingerServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numberRule_data();
    void numberRule();
    void timeOut_data();
    void timeOut();
    void flagReadAndWrittenBack();
    void fontNameCutTo31();
    void fontSizeLow16Bits_data();
    void fontSizeLow16Bits();
    void namesIgnoreCase();
    void serverPath_data();
    void serverPath();
    void serverPerSource_data();
    void serverPerSource();
    void serverMinRate_data();
    void serverMinRate();
    void serverHomes_data();
    void serverHomes();
    void readsGoToTheFile();
    void missingFileGivesDefaults();
    void pipeInPlaceOfTheFileIsRefused();

    void writeKeepsOtherBytes_data();
    void writeKeepsOtherBytes();
    void saveWritesFiveKeysInPlace();
    void readOnlyFileRefusesSave();
    void readOnlyDirectoryRefusesSave();
    void missingFileIsNeverCreated();
    void lineBreakInValueRefused();
    void writeKeepsModeAndLink();
    void killedSaveLeavesOldOrNewFile();

private:
    QString writeFile(const QByteArray &content, const char *name = "tolvane.ini");
    QByteArray readFile(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_messages;
    // The sink that was in place before init, put back by cleanup.
    UserMessages::MessageSink m_oldSink;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_messages.clear();
    // setMessageSink hands back the sink it replaces. The new one captures this object, so it must
    // not stay installed after the test.
    m_oldSink = UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
}

void TestSettings::cleanup()
{
    UserMessages::setMessageSink(m_oldSink);
    // readOnlyDirectoryRefusesSave leaves the directory at 0555, where no entry can be removed by
    // an ordinary user. Write permission has to return before the reset below, or the temporary
    // directory would stay behind. Doing it here covers a test that stopped at a failed check too.
    if (m_dir)
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    m_dir.reset();
}

// Returns the path, or an empty string if the file could not be written in full. Opening for
// writing truncates, so a second call with the same name replaces the content under a TIniFile
// that already names it; readsGoToTheFile uses this.
QString TestSettings::writeFile(const QByteArray &content, const char *name)
{
    const QString path = m_dir->filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

QByteArray TestSettings::readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that can't be opened from passing for an empty one in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The accepted forms are blanks, an optional sign and decimal digits, or 0x with hex digits from
// the very first byte. Nothing may follow the digits. In rows that don't convert, the value column
// is only a filler.
void TestSettings::numberRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << QByteArray("12") << true << 12;
    QTest::newRow("hex 0x0A") << QByteArray("0x0A") << true << 10;
    QTest::newRow("hex upper X, lower digits") << QByteArray("0Xff") << true << 255;
    QTest::newRow("leading blanks") << QByteArray("  7") << true << 7;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7;
    QTest::newRow("minus sign") << QByteArray("-7") << true << -7;
    QTest::newRow("trailing letter") << QByteArray("7s") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("bare 0x") << QByteArray("0x") << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("blank after sign") << QByteArray("- 7") << false << 0;
    // Blanks and signs belong to the decimal form alone: "  7" converts, while a blank before 0x
    // or a sign after it does not.
    QTest::newRow("blank before hex") << QByteArray(" 0x0A") << false << 0;
    QTest::newRow("signed hex") << QByteArray("0x-1") << false << 0;
    QTest::newRow("int32 max") << QByteArray("2147483647") << true << 2147483647;
    QTest::newRow("int32 max + 1") << QByteArray("2147483648") << false << 0;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus would be
    // applied only after the literal.
    QTest::newRow("int32 min") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("int32 min - 1") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("hex max") << QByteArray("0x7FFFFFFF") << true << 2147483647;
    // Hex is held to the signed range as well; the value is refused rather than turned into
    // -2147483648.
    QTest::newRow("hex too large") << QByteArray("0x80000000") << false << 0;
    // Forty digits exceed 64 bits too, so a parser that sums first and checks the range afterwards
    // would already have overflowed.
    QTest::newRow("very long") << QByteArray(40, '9') << false << 0;
}

void TestSettings::numberRule()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    const std::optional<int32_t> parsed = TIniFile::parseNumber(text);
    QCOMPARE(parsed.has_value(), converts);
    // The value is looked at only when there is one, since dereferencing an empty optional is
    // undefined.
    if (converts)
        QCOMPARE(*parsed, value);
}

// The file holds seconds, the result is in milliseconds. A missing, unreadable or negative number
// gives 5000, but zero is a valid setting of its own and must not fall back to the default.
void TestSettings::timeOut_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("hex") << QByteArray("timeout=0x0A") << 10000;
    QTest::newRow("blank before number") << QByteArray("timeout= 7") << 7000;
    QTest::newRow("not a number") << QByteArray("timeout=7s") << 5000;
    QTest::newRow("zero turns it off") << QByteArray("timeout=0") << 0;
    QTest::newRow("missing") << QByteArray("other=1") << 5000;
    // Beyond the old 16-bit millisecond range: kept, not wrapped.
    QTest::newRow("33 seconds") << QByteArray("timeout=33") << 33000;
    QTest::newRow("40 seconds") << QByteArray("timeout=40") << 40000;
    // 65541 is 65536 + 5, so a count of seconds cut to 16 bits would give 5000 here, the same as
    // the default.
    QTest::newRow("65541 seconds") << QByteArray("timeout=65541") << 65541000;
    QTest::newRow("negative gives default") << QByteArray("timeout=-3") << 5000;
    // 2147483647 seconds times 1000 overflows an int. The result is held to 2147483000, the
    // largest whole number of seconds whose milliseconds still fit.
    QTest::newRow("too large for a timer") << QByteArray("timeout=2147483647") << 2147483000;
}

void TestSettings::timeOut()
{
    QFETCH(QByteArray, line);
    QFETCH(int, milliseconds);
    const TIniFile file(writeFile("[parameters]\n" + line + '\n'));
    QCOMPARE(Settings::readTimeOutMs(file), milliseconds);
}

// Any number other than zero reads as true, and writing the flag back normalizes it: 2 becomes 1.
// A word such as "yes" is not a number and reads as false.
void TestSettings::flagReadAndWrittenBack()
{
    TIniFile file(writeFile("[parameters]\nfingerserver=2\n"));
    QVERIFY(Settings::readFingerServer(file));
    file.WriteBool(Settings::Parameters, "fingerserver", Settings::readFingerServer(file));
    QCOMPARE(readFile(file.FileName()), QByteArray("[parameters]\nfingerserver=1\n"));

    const TIniFile yes(writeFile("[parameters]\nfingerserver=yes\n", "yes.ini"));
    QVERIFY(!Settings::readFingerServer(yes));
}

void TestSettings::fontNameCutTo31()
{
    // Forty bytes, of which the first 31 are kept.
    const QByteArray name(40, 'F');
    const TIniFile file(writeFile("[parameters]\nfontname=" + name + '\n'));
    QCOMPARE(Settings::readFontName(file).bytes(), name.left(31));
    const TIniFile none(QString {});
    QCOMPARE(Settings::readFontName(none).bytes(), QByteArray("Courier New"));
}

// Only the low 16 bits count, taken as a signed number, and a result that is not positive gives 8.
// So 65548 = 65536 + 12 gives 12, while 65535 becomes -1 and then 8.
void TestSettings::fontSizeLow16Bits_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("size");
    QTest::newRow("plain") << QByteArray("10") << 10;
    QTest::newRow("low 16 bits") << QByteArray("65548") << 12;
    QTest::newRow("zero gives default") << QByteArray("0") << 8;
    QTest::newRow("wraps negative, default") << QByteArray("65535") << 8;
}

void TestSettings::fontSizeLow16Bits()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, size);
    const TIniFile file(writeFile("[parameters]\nfontsize=" + stored + '\n'));
    QCOMPARE(int(Settings::readFontSize(file)), size);
}

void TestSettings::namesIgnoreCase()
{
    // Section and key are both spelled differently from what the readers ask for, so each lookup
    // has to ignore case twice.
    const TIniFile file(
        writeFile("[PARAMETERS]\nSERVERPATH=/srv/finger\n[Pointers]\nHOST3=gate\n"));
    QCOMPARE(Settings::readServerPath(file).bytes(), QByteArray("/srv/finger"));
    QCOMPARE(file.ReadString("pointers", "host3", {}).bytes(), QByteArray("gate"));
}

void TestSettings::serverPath_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected"); // empty: the default directory
    QTest::newRow("given") << QByteArray("[parameters]\nServerPath=/srv/finger\n")
                           << QByteArray("/srv/finger");
    QTest::newRow("missing") << QByteArray("[parameters]\n") << QByteArray();
    QTest::newRow("empty: never /") << QByteArray("[parameters]\nServerPath=\n") << QByteArray();
    // Blanks count as empty, so this row and the one above end at the default directory just as a
    // missing key does.
    QTest::newRow("blanks only") << QByteArray("[parameters]\nServerPath=   \n") << QByteArray();
}

void TestSettings::serverPath()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    const TIniFile settings(writeFile(file));
    // The default is asked for rather than spelled out, so the test does not depend on which
    // directory it is.
    QCOMPARE(Settings::readServerPath(settings).bytes(),
        expected.isEmpty() ? Settings::defaultServerPath().bytes() : expected);
}

// Zero means no limit and is also the fallback, so a negative number or a word leaves the server
// unlimited.
void TestSettings::serverPerSource_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing: no limit") << QByteArray("[parameters]\n") << 0;
    QTest::newRow("two") << QByteArray("[parameters]\nserverpersource=2\n") << 2;
    QTest::newRow("any case") << QByteArray("[PARAMETERS]\nServerPerSource=3\n") << 3;
    QTest::newRow("negative") << QByteArray("[parameters]\nserverpersource=-1\n") << 0;
    QTest::newRow("no number") << QByteArray("[parameters]\nserverpersource=two\n") << 0;
}

void TestSettings::serverPerSource()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    const TIniFile settings(writeFile(file));
    QCOMPARE(ServerSettings::readServerPerSource(settings), expected);
}

// Zero has a meaning of its own here, never, so it is kept. Negative numbers and words go to 512
// instead, unlike serverpersource, where they end at zero.
void TestSettings::serverMinRate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing: 512") << QByteArray("[parameters]\n") << 512;
    QTest::newRow("given") << QByteArray("[parameters]\nserverminrate=4096\n") << 4096;
    QTest::newRow("zero: never") << QByteArray("[parameters]\nServerMinRate=0\n") << 0;
    QTest::newRow("negative") << QByteArray("[parameters]\nserverminrate=-5\n") << 512;
    QTest::newRow("no number") << QByteArray("[parameters]\nserverminrate=fast\n") << 512;
}

void TestSettings::serverMinRate()
{
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    const TIniFile settings(writeFile(file));
    QCOMPARE(ServerSettings::readServerMinRate(settings), expected);
}

void TestSettings::serverHomes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing: off") << QByteArray("[parameters]\n") << false;
    QTest::newRow("1: on") << QByteArray("[parameters]\nServerHomes=1\n") << true;
    QTest::newRow("0: off") << QByteArray("[parameters]\nserverhomes=0\n") << false;
    QTest::newRow("no number: off") << QByteArray("[parameters]\nserverhomes=yes\n") << false;
}

// The window and --serve both take the mode through configure.
void TestSettings::serverHomes()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, expected);
    const TIniFile settings(writeFile(file));
    QCOMPARE(ServerSettings::readServerHomes(settings), expected);
    // Declared before the server that is given it, so that it is destroyed after the server.
    ConnectionLog log;
    FingerServer server(log, [] { return ShortText(); });
    ServerSettings::configure(server, settings);
    // Reading the key correctly is not enough: configure must also carry the value into the
    // server.
    QCOMPARE(server.ServeHomes, expected);
}

void TestSettings::readsGoToTheFile()
{
    const QString path = writeFile("[parameters]\ntimeout=3\n");
    const TIniFile file(path);
    QCOMPARE(Settings::readTimeOutMs(file), 3000);
    // Same path and same TIniFile object: the changed value shows only if nothing is cached
    // between reads.
    writeFile("[parameters]\ntimeout=4\n");
    QCOMPARE(Settings::readTimeOutMs(file), 4000);
    // Each read judges the file again: one that others can write by then is not read.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    // Mode 0664 lets the group write. The file still says 4, so 5000 shows that its content was
    // passed over and the default used.
    QCOMPARE(Settings::readTimeOutMs(file), 5000);
}

void TestSettings::missingFileGivesDefaults()
{
    // An empty path stands for no settings file at all. Reads then give their defaults instead of
    // failing.
    const TIniFile file(QString {});
    QCOMPARE(Settings::readServerPath(file), Settings::defaultServerPath());
    QVERIFY(!Settings::readFingerServer(file));
    QCOMPARE(Settings::readTimeOutMs(file), 5000);
    QCOMPARE(int(Settings::readFontSize(file)), 8);
    QCOMPARE(file.ReadString(Settings::Pointers, "host0", {}).bytes(), QByteArray());
    const QByteArray longValue(300, 'v');
    const TIniFile full(writeFile("[pointers]\nhost0=" + longValue + '\n'));
    // ReadString cuts a value to 255 bytes, here from 300, and keeps the front part.
    QCOMPARE(full.ReadString(Settings::Pointers, "host0", {}).bytes(), longValue.left(255));
}

// A named pipe put where the settings file was found: reading it would wait
// for a writer forever. It is refused with the usual message, told once.
void TestSettings::pipeInPlaceOfTheFileIsRefused()
{
    const QString path = m_dir->filePath(QStringLiteral("tolvane.ini"));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const TIniFile file(path);
    QCOMPARE(Settings::readTimeOutMs(file), 5000);
    QCOMPARE(Settings::readServerPath(file), Settings::defaultServerPath());
    // The write is refused as well, by a false result. Together with the two reads above that
    // makes three refusals, yet the comparison below allows a single message.
    QVERIFY(!ProfileFile::WritePrivateProfileString("parameters", "timeout", "9", path));
    QCOMPARE(m_messages,
        QStringList {
            QStringLiteral("Settings file %1 ignored: it is not a regular file").arg(path)});
}

// Each row writes 12 under the key in [parameters]. Apart from the new value, or a new line where
// the key was missing, all bytes must stay: comments, blanks around the value, spelling, line ends
// and the order of lines.
void TestSettings::writeKeepsOtherBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("value replaced, key spelling and blanks kept")
        << QByteArray("; settings\n[Parameters]\nTimeOut =  5\nfontsize=8\n")
        << QByteArray("timeout")
        << QByteArray("; settings\n[Parameters]\nTimeOut =  12\nfontsize=8\n");
    QTest::newRow("CR LF file")
        << QByteArray("[parameters]\r\ntimeout=5\r\n\r\n[pointers]\r\nhost0=a\r\n")
        << QByteArray("timeout")
        << QByteArray("[parameters]\r\ntimeout=12\r\n\r\n[pointers]\r\nhost0=a\r\n");
    // A new key goes directly after the last key, before the blank line, so the gap between the
    // sections stays where it was.
    QTest::newRow("new key after the section's last key")
        << QByteArray("[parameters]\nfontsize=8\n\n[pointers]\nhost0=a\n") << QByteArray("timeout")
        << QByteArray("[parameters]\nfontsize=8\ntimeout=12\n\n[pointers]\nhost0=a\n");
    // The added line takes CR LF from the file, so line ends are not mixed.
    QTest::newRow("new key in CR LF file")
        << QByteArray("[parameters]\r\nfontsize=8\r\n") << QByteArray("timeout")
        << QByteArray("[parameters]\r\nfontsize=8\r\ntimeout=12\r\n");
    QTest::newRow("new key, last line without line end")
        << QByteArray("[parameters]\nfontsize=8") << QByteArray("timeout")
        << QByteArray("[parameters]\nfontsize=8\ntimeout=12\n");
    // The last line gets the line end it lacked, then a blank line separates the new section.
    // Without the first step the header would be glued to "host0=a".
    QTest::newRow("new section at the end")
        << QByteArray("[pointers]\nhost0=a") << QByteArray("timeout")
        << QByteArray("[pointers]\nhost0=a\n\n[parameters]\ntimeout=12\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("timeout")
                                << QByteArray("[parameters]\ntimeout=12\n");
    // Only the first of the two changes. It is also the one that counts when reading, as the read
    // after the write gives 12.
    QTest::newRow("first of repeated keys")
        << QByteArray("[parameters]\ntimeout=1\ntimeout=2\n") << QByteArray("timeout")
        << QByteArray("[parameters]\ntimeout=12\ntimeout=2\n");
    // The section has no key yet, so the new one goes right below the header and above the
    // comment.
    QTest::newRow("commented key is not the key")
        << QByteArray("[parameters]\n;timeout=1\n") << QByteArray("timeout")
        << QByteArray("[parameters]\ntimeout=12\n;timeout=1\n");
    // The three bytes before the bracket must not keep the first line from being recognized as a
    // section header; otherwise a second [parameters] would be added at the end.
    QTest::newRow("byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[parameters]\ntimeout=5\n") << QByteArray("timeout")
        << QByteArray("\xEF\xBB\xBF[parameters]\ntimeout=12\n");
    // The key is asked for in capitals but keeps the file's spelling, and the search must not stop
    // at the same key in an earlier section.
    QTest::newRow("same key in another section untouched")
        << QByteArray("[other]\ntimeout=5\n[parameters]\ntimeout=6\n") << QByteArray("TIMEOUT")
        << QByteArray("[other]\ntimeout=5\n[parameters]\ntimeout=12\n");
}

void TestSettings::writeKeepsOtherBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, after);
    TIniFile file(writeFile(before));
    file.WriteInteger(Settings::Parameters, key.constData(), 12);
    QCOMPARE(readFile(file.FileName()), after);
    // Reading back through the same object checks that writing and reading pick the same line.
    QCOMPARE(file.ReadInteger(Settings::Parameters, key.constData(), 0), 12);
}

// Two of the five keys exist and are changed where they stand, in their own spelling. The other
// three are added together after the section's last key, above the note. The timeout is passed in
// milliseconds and stored in seconds: 12000 becomes 12.
void TestSettings::saveWritesFiveKeysInPlace()
{
    const QByteArray before = "[Parameters]\r\nSERVERPATH=/old\r\nfingerserver=yes\r\n"
                              "; hand-written note\r\n[Pointers]\r\nhost0=gate\r\n";
    TIniFile file(writeFile(before));
    QVERIFY(Settings::saveParameters(
        file, true, 12000, ShortText("Courier New"), 10, ShortText("/srv/finger")));
    QVERIFY(m_messages.isEmpty());
    const QByteArray after = "[Parameters]\r\nSERVERPATH=/srv/finger\r\nfingerserver=1\r\n"
                             "timeout=12\r\nfontname=Courier New\r\nfontsize=10\r\n"
                             "; hand-written note\r\n[Pointers]\r\nhost0=gate\r\n";
    QCOMPARE(readFile(file.FileName()), after);
}

// With mode 0444 the save is refused as a whole: one message for all five keys, and none of them
// written.
void TestSettings::readOnlyFileRefusesSave()
{
    const QByteArray before = "[parameters]\nfingerserver=0\ntimeout=5\n";
    TIniFile file(writeFile(before));
    QCOMPARE(::chmod(QFile::encodeName(file.FileName()).constData(), 0444), 0);
    QVERIFY(!Settings::saveParameters(file, true, 9000, ShortText("Mono"), 8, ShortText("/x")));
    QCOMPARE(m_messages, QStringList {QStringLiteral("I can not save the changes")});
    QCOMPARE(readFile(file.FileName()), before);
}

void TestSettings::readOnlyDirectoryRefusesSave()
{
    // Root too: it could make the new file there, but the directory says no.
    const QByteArray before = "[parameters]\ntimeout=5\n";
    TIniFile file(writeFile(before));
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555), 0);
    // A single write reports failure by throwing, while saveParameters turns it into a false
    // result and a message. The list below holds one message, so the throwing write told the user
    // nothing itself.
    QVERIFY_THROWS_EXCEPTION(EIniFileError, file.WriteInteger("parameters", "timeout", 7));
    QVERIFY(!Settings::saveParameters(file, true, 9000, ShortText("Mono"), 8, ShortText("/x")));
    QCOMPARE(m_messages, QStringList {QStringLiteral("I can not save the changes")});
    QCOMPARE(readFile(file.FileName()), before);
    // Hidden entries are listed too, so a temporary file left behind by a refused write would show
    // up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("tolvane.ini")});
}

void TestSettings::missingFileIsNeverCreated()
{
    // Two kinds of missing file: no path at all, and a path where nothing exists. Saving must fail
    // for both, and the second must not bring the file into being.
    TIniFile none(QString {});
    QVERIFY(!Settings::saveParameters(none, false, 5000, ShortText("Mono"), 8, ShortText("/x")));
    QCOMPARE(m_messages.size(), 1);
    const QString path = m_dir->filePath(QStringLiteral("gone.ini"));
    TIniFile gone(path);
    QVERIFY_THROWS_EXCEPTION(EIniFileError, gone.WriteInteger("parameters", "timeout", 7));
    QVERIFY(!QFile::exists(path));
}

void TestSettings::lineBreakInValueRefused()
{
    const QByteArray before = "[parameters]\nfingerserver=0\nServerPath=/a\n";
    TIniFile file(writeFile(before));
    QVERIFY_THROWS_EXCEPTION(EIniFileError,
        file.WriteString("parameters", "ServerPath", ShortText("/b\nfingerserver=1")));
    QCOMPARE(readFile(file.FileName()), before);
}

void TestSettings::writeKeepsModeAndLink()
{
    const QString real = writeFile("[parameters]\ntimeout=5\n", "real.ini");
    // 0640 is not what a newly created file gets under the usual umask, so a replacement that did
    // not copy the mode would be noticed.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = m_dir->filePath(QStringLiteral("tolvane.ini"));
    QVERIFY(QFile::link(real, link));
    TIniFile file(link);
    file.WriteInteger("parameters", "timeout", 9);
    // Putting a new file in place of the link would leave a regular file here and the old value in
    // real.ini. The write has to go to the file the link points to.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("[parameters]\ntimeout=9\n"));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    QCOMPARE(int(info.st_mode & 07777), 0640);
}

// A child process rewrites one value without pause until SIGKILL ends it at an arbitrary moment.
// The file must then hold one complete state, either from before the interrupted save or from
// after it, and never a part or a mixture.
void TestSettings::killedSaveLeavesOldOrNewFile()
{
    // A big file makes each save take long enough to be cut in the middle.
    QByteArray before = "[parameters]\nServerPath=start\n[padding]\n";
    // Twenty thousand lines of 44 to 48 bytes, close to a million bytes in all.
    for (int i = 0; i < 20000; ++i)
        before += "key" + QByteArray::number(i) + "=some padding text to make the file big\n";
    const QString path = writeFile(before);
    // The two values differ in length as well as in letters, so an incomplete overwrite would also
    // show as shifted lines or a wrong file size.
    const QByteArray valueA(200, 'A');
    const QByteArray valueB(300, 'B');

    for (int round = 0; round < 5; ++round) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child never leaves this loop, so it can't return into the test framework and run or
        // report tests a second time. Only the kill ends it.
        if (child == 0) {
            for (int i = 0;; ++i)
                ProfileFile::WritePrivateProfileString(
                    "parameters", "ServerPath", (i % 2) ? valueA : valueB, path);
        }
        ::usleep(useconds_t(20000 + round * 7000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before the file is read, and leaves no zombie
        // behind. Before that, a last save could still be under way.
        QCOMPARE(::waitpid(child, &status, 0), child);

        const QByteArray after = readFile(path);
        // value() throws when the key is not found, so a file that lost it fails the test here.
        const QByteArray value = ProfileFile::findValue(after, "parameters", "ServerPath").value();
        QVERIFY(value == "start" || value == valueA || value == valueB);
        // The expected bytes are built from the first content, not from the previous round's file,
        // so damage from any round shows even if the value itself is whole. "start" can remain
        // only as long as no save has finished.
        QCOMPARE(after, ProfileFile::withValue(before, "parameters", "ServerPath", value));
    }
}

// No window is made here, so the tests run without a GUI application and need no display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
