/*
 * Checks the program from outside and its terminal filter from inside. Most tests set up a finger
 * server on the loopback interface, start the real binary with --query through run(), and then
 * compare the exit status, standard output and standard error that run() left in the members. The
 * server lives in the test's own process, so run() must keep the event loop turning while the
 * program works. The filter tests skip the program and feed bytes straight to TerminalFilter. A
 * temporary directory serves as working and settings directory, which keeps the user's own
 * configuration out of the results.
 */
#include "client/TerminalFilter.h"
#include "client/TerminalQuery.h"
#include "tst_peers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QSocketNotifier>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal in raw mode, so that the bytes the program writes arrive
// as written. The test keeps the replica open, so that nothing written is
// lost when the program's end hangs the terminal up.
class PseudoTerminal
{
public:
    // A failure part way leaves the descriptors not yet opened at -1, which isOpen() reports. Both
    // ends are opened close-on-exec, so a child process gets the terminal only through an explicit
    // dup2().
    PseudoTerminal()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        m_primary = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_primary < 0 || ::grantpt(m_primary) != 0 || ::unlockpt(m_primary) != 0)
            return;
        // ptsname() may return a static buffer, so the name is used at once and not kept.
        const char *name = ::ptsname(m_primary);
        m_replica = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        termios mode {};
        // Raw mode switches off output processing, which would turn each LF into CR LF and spoil
        // the byte comparisons. The primary end is made non-blocking because readAvailable() reads
        // until nothing is left and would otherwise hang there.
        if (m_replica < 0 || ::tcgetattr(m_replica, &mode) != 0)
            return;
        ::cfmakeraw(&mode);
        ::tcsetattr(m_replica, TCSANOW, &mode);
        ::fcntl(m_primary, F_SETFL, ::fcntl(m_primary, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_replica >= 0)
            ::close(m_replica);
        if (m_primary >= 0)
            ::close(m_primary);
    }
    // The object owns two descriptors; a copy would close the same numbers a second time, perhaps
    // after they had been given to another file.
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_primary >= 0 && m_replica >= 0; }
    int primary() const { return m_primary; }
    int replica() const { return m_replica; }

    // Drains what has arrived so far and returns without waiting; the result is empty if there is
    // nothing. Needs the non-blocking mode set in the constructor.
    QByteArray readAvailable()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t n;
        // A read interrupted by a signal is tried again with nothing appended. Any other error,
        // such as EAGAIN once the terminal is drained, ends the loop, and so does a read of 0
        // bytes.
        while ((n = ::read(m_primary, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    int m_primary = -1;
    int m_replica = -1;
};

} // namespace

class TestTerminalQuery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so every row starts with an empty directory and a server that has seen no requests.
    void init();
    void cleanup();

    void filterShowsControlsVisibly_data();
    void filterShowsControlsVisibly();
    void filterAcrossBlocks_data();
    void filterAcrossBlocks();
    void localeEncoding_data();
    void localeEncoding();
    void exitStatus_data();
    void exitStatus();
    void settingsTimeOutIsUsed();
    void ipv6AddressIsQueried_data();
    void ipv6AddressIsQueried();
    void nonBlockingOutputLosesNothing();
    void unwritableOutput_data();
    void unwritableOutput();
    void terminalOutputIsFiltered_data();
    void terminalOutputIsFiltered();

private:
    // Where the program's standard output goes.
    enum class Output {
        Pipe, // read by the test
        ClosedPipe, // a pipe whose reader has gone
        FullDisk, // /dev/full
        Closed, // no standard output at all
        NonBlockingPipe, // read by the test, left non-blocking for the program
        Terminal, // a pseudo-terminal, read by the test
    };

    // Runs the program and waits (serving the fixture meanwhile).
    bool run(const QStringList &arguments, int timeoutMs = 20000, Output output = Output::Pipe,
        const QByteArray &locale = QByteArray());

    // Working directory and root of the settings paths for the program; removed with its contents
    // in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    // Created in init() and deleted in cleanup(). It has no parent object that would delete it.
    FingerFixture *m_server = nullptr;
    // Results of the last run() that returned true. After a false return the status and standard
    // error may still be those of an earlier run, so callers check the return value first. The
    // status is -1 if the program did not exit normally.
    int m_status = -1;
    QByteArray m_out;
    QByteArray m_err;
};

void TestTerminalQuery::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = new FingerFixture;
    QVERIFY(m_server->listen());
}

void TestTerminalQuery::cleanup()
{
    delete m_server;
    m_server = nullptr;
    m_dir.reset();
}

// Returns false if the pipe or terminal cannot be set up, the program does not start, or it
// outlives timeoutMs. A true return says only that the program ended, not that it succeeded; the
// tests judge that by m_status.
bool TestTerminalQuery::run(
    const QStringList &arguments, int timeoutMs, Output output, const QByteArray &locale)
{
    QProcess process;
    process.setProgram(QStringLiteral(TOLVANE_BINARY));
    process.setArguments(arguments);
    // No settings file along the search path but the one a test writes.
    process.setWorkingDirectory(m_dir->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir->filePath(QStringLiteral("d")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    // Only this directory is searched for commands, so programs installed on the machine cannot be
    // picked up by name. The binary under test is started from TOLVANE_BINARY.
    environment.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("bin")));
    // With no display and no platform plugin named, the query has to work without a graphical
    // session.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!locale.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    process.setProcessEnvironment(environment);

    // The order of these two matters: locals are destroyed in reverse, so the notifier goes before
    // the terminal closes the descriptor it watches.
    std::optional<PseudoTerminal> terminal;
    std::optional<QSocketNotifier> terminalReadable;
    m_out.clear();
    if (output == Output::FullDisk)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    int closedPipe[2] = {-1, -1};
    // Closes the test's copy of the write end on every way out of the function, early returns
    // included. In the other output modes it stays -1 and nothing is done.
    const auto closePipe = qScopeGuard([&] {
        if (closedPipe[1] >= 0)
            ::close(closedPipe[1]);
    });
    // With the read end closed before the program starts, there is no reader at any time, so its
    // very first write fails with EPIPE or raises SIGPIPE.
    if (output == Output::ClosedPipe) {
        if (::pipe2(closedPipe, O_CLOEXEC) != 0)
            return false;
        ::close(closedPipe[0]);
        const int writeEnd = closedPipe[1];
        // The modifier runs in the child between fork and exec, after QProcess has set up its own
        // redirections, so it has the last word on standard output. Only async-signal-safe calls
        // such as dup2(), close() and fcntl() belong in it. The copy made by dup2() is not
        // close-on-exec and so survives into the program.
        process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }
    if (output == Output::Closed)
        process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    if (output == Output::NonBlockingPipe) {
        // The flag belongs to the open file description of the pipe's write end, so the program
        // inherits it through exec. The read end that QProcess uses is a separate description and
        // is not affected.
        process.setChildProcessModifier(
            [] { ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK); });
    }
    if (output == Output::Terminal) {
        terminal.emplace();
        if (!terminal->isOpen())
            return false;
        const int replica = terminal->replica();
        process.setChildProcessModifier([replica] { ::dup2(replica, STDOUT_FILENO); });
        // Collects output while the program is still running. Without it, a long reply would fill
        // the terminal's buffer and the program would block until the time limit.
        terminalReadable.emplace(terminal->primary(), QSocketNotifier::Read);
        connect(&*terminalReadable, &QSocketNotifier::activated, this,
            [&] { m_out += terminal->readAvailable(); });
    }

    // The spy is connected before the start, so that even a program that ends at once is not
    // missed.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    // This wait runs the event loop, in which the fixture accepts connections and answers.
    // QProcess::waitForFinished() would block the loop, and the program would wait for a server
    // that cannot reply. It serves only after the kill, when no answer is needed any more.
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // A program killed by a signal gets -1, which differs from the 0, 1 and 2 that the tests
    // expect.
    m_status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Fetches what was written just before the exit and not yet delivered by the notifier. For the
    // full disk, the closed pipe and the closed output there is nothing to read, and m_out stays
    // empty.
    if (terminal)
        m_out += terminal->readAvailable();
    else if (output == Output::Pipe || output == Output::NonBlockingPipe)
        m_out = process.readAllStandardOutput();
    m_err = process.readAllStandardError();
    return true;
}

// Expected text uses three notations. A control below 0x20 or DEL becomes a caret and the
// character 0x40 away: ESC 0x1B gives ^[ (0x5B) and DEL 0x7F gives ^? (0x3F). A C1 control or a
// byte that is not valid in the encoding becomes \xNN. Invisible and direction-changing characters
// become <U+NNNN>.
void TestTerminalQuery::filterShowsControlsVisibly_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("shown");
    const int utf8 = int(TerminalFilter::Encoding::Utf8);
    const int latin1 = int(TerminalFilter::Encoding::SingleByte);
    // These rows hold for both encodings: ASCII is treated alike, and a bare 0x9B is a C1 control
    // in Latin-1 and a stray byte in UTF-8, written the same way.
    for (const int encoding : {utf8, latin1}) {
        const char *name = encoding == utf8 ? "UTF-8" : "Latin-1";
        QTest::addRow("%s: plain text, tab and LF", name)
            << encoding << QByteArray("a\tb\n") << QByteArray("a\tb\n");
        QTest::addRow("%s: CR LF becomes LF", name)
            << encoding << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n");
        // A CR not followed by LF would move the cursor back and let later text overwrite the
        // line, so it is made visible.
        QTest::addRow("%s: lone CR", name) << encoding << QByteArray("a\rb") << QByteArray("a^Mb");
        QTest::addRow("%s: escape sequence", name)
            << encoding << QByteArray("\x1b[2J") << QByteArray("^[[2J");
        // The length is passed because the constructor would otherwise stop at the leading NUL and
        // give an empty array.
        QTest::addRow("%s: NUL, bell, DEL", name)
            << encoding << QByteArray("\0\a\x7f", 3) << QByteArray("^@^G^?");
        // The literal is split after \x9b because a hexadecimal escape takes in every hex digit
        // that follows; unsplit, the 2 would become part of it. The same split recurs further
        // down.
        QTest::addRow("%s: raw C1 control", name) << encoding
                                                  << QByteArray("a\x9b"
                                                                "2J")
                                                  << QByteArray("a\\x9B2J");
        QTest::addRow("%s: CR at the end", name)
            << encoding << QByteArray("a\r") << QByteArray("a^M");
    }
    // The two bytes C2 9B encode the single code point U+009B, so one \x9B with the code point's
    // value is shown and not two separate bytes.
    QTest::newRow("UTF-8: C1 code point") << utf8
                                          << QByteArray("\xc2\x9b"
                                                        "2J")
                                          << QByteArray("\\x9B2J");
    QTest::newRow("UTF-8: NEL code point")
        << utf8 << QByteArray("a\xc2\x85z") << QByteArray("a\\x85z");
    QTest::newRow("UTF-8: text kept") << utf8 << QByteArray("zo\xc3\xab \xc2\xa9 \xe2\x82\xac")
                                      << QByteArray("zo\xc3\xab \xc2\xa9 \xe2\x82\xac");
    QTest::newRow("UTF-8: continuation bytes of a 3-byte letter")
        << utf8 << QByteArray("\xe2\x80\x94") << QByteArray("\xe2\x80\x94");
    QTest::newRow("UTF-8: 4-byte letter")
        << utf8 << QByteArray("\xf0\x9f\x90\x9b") << QByteArray("\xf0\x9f\x90\x9b");
    // Decoded carelessly, C0 9B yields 0x1B, an ESC in disguise: the low six bits of 9B are 1B.
    // UTF-8 forbids such overlong forms, so both bytes are shown singly.
    QTest::newRow("UTF-8: overlong ESC")
        << utf8 << QByteArray("\xc0\x9b") << QByteArray("\\xC0\\x9B");
    // The same trick with three bytes: E0 82 9B would give 2 * 64 + 0x1B = 0x9B.
    QTest::newRow("UTF-8: overlong C1 in three bytes")
        << utf8 << QByteArray("\xe0\x82\x9b") << QByteArray("\\xE0\\x82\\x9B");
    // E2 80 9B is a complete letter, U+201B; the second 9B belongs to nothing and is shown as a
    // byte. The filter must therefore forget the sequence once it is complete.
    QTest::newRow("UTF-8: C1 byte after a letter")
        << utf8 << QByteArray("\xe2\x80\x9b\x9b") << QByteArray("\xe2\x80\x9b\\x9B");
    // The parenthesis is no continuation byte, so it ends the sequence begun by E2. It is ordinary
    // text and must not be swallowed along with the broken lead byte.
    QTest::newRow("UTF-8: C1 byte after a broken sequence")
        << utf8 << QByteArray("\xe2(\x9b") << QByteArray("\\xE2(\\x9B");
    // F4 90 80 80 would decode to 0x110000, one past the last code point.
    QTest::newRow("UTF-8: beyond U+10FFFF")
        << utf8 << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xF4\\x90\\x80\\x80");
    QTest::newRow("UTF-8: Latin-1 letter shown as a byte")
        << utf8 << QByteArray("caf\xe9") << QByteArray("caf\\xE9");
    QTest::newRow("UTF-8: stray byte, the rest UTF-8")
        << utf8 << QByteArray("\xc5\x81\xff\xe2\x80\x99")
        << QByteArray("\xc5\x81\\xFF\xe2\x80\x99");
    // ED A0 80 would decode to U+D800, half of a UTF-16 pair, which is not a character of its own.
    QTest::newRow("UTF-8: surrogate")
        << utf8 << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
    // feed() cannot tell yet whether more bytes will follow; finish() has to bring out the two
    // that are left over.
    QTest::newRow("UTF-8: cut short at the end")
        << utf8 << QByteArray("a\xe2\x80") << QByteArray("a\\xE2\\x80");
    // The unfinished bytes come out before the control that broke them off, and the CR LF after
    // them is still recognised as one line end.
    QTest::newRow("UTF-8: cut short before a control")
        << utf8 << QByteArray("\xe2\x80\r\n") << QByteArray("\\xE2\\x80\n");
    // E2 80 AE is U+202E, which makes the following text display from right to left and can
    // disguise a file name's ending. It is valid UTF-8, so only a check on the code point catches
    // it.
    QTest::newRow("UTF-8: right-to-left override") << utf8
                                                   << QByteArray("txt.\xe2\x80\xae"
                                                                 "exe")
                                                   << QByteArray("txt.<U+202E>exe");
    QTest::newRow("UTF-8: embeddings and isolates")
        << utf8
        << QByteArray("\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2"
                      "\x81\xa8\xe2\x81\xa9")
        << QByteArray("<U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069>");
    QTest::newRow("UTF-8: marks") << utf8 << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c")
                                  << QByteArray("<U+200E><U+200F><U+061C>");
    QTest::newRow("UTF-8: invisible characters")
        << utf8 << QByteArray("\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf")
        << QByteArray("<U+200B><U+200C><U+200D><U+2060><U+FEFF>");
    QTest::newRow("UTF-8: line separator")
        << utf8 << QByteArray("a\xe2\x80\xa8z") << QByteArray("a<U+2028>z");
    // A Latin-1 terminal takes 0x9B as the start of an escape sequence,
    // whatever byte came before it.
    QTest::newRow("Latin-1: C1 after a UTF-8 lead byte")
        << latin1 << QByteArray("\xe2\x80\x94\xc2\x9b") << QByteArray("\xe2\\x80\\x94\xc2\\x9B");
    // In the single-byte encoding, bytes from 0xA0 up are printable and pass through; only 0x80 to
    // 0x9F are C1 controls.
    QTest::newRow("Latin-1: letters kept")
        << latin1 << QByteArray("caf\xe9 \xa9\xff") << QByteArray("caf\xe9 \xa9\xff");
}

void TestTerminalQuery::filterShowsControlsVisibly()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, shown);
    TerminalFilter filter {TerminalFilter::Encoding(encoding)};
    QByteArray out = filter.feed(bytes);
    // Anything held back at the end, such as a last CR or a partial sequence, appears only with
    // finish().
    out += filter.finish();
    QCOMPARE(out, shown);
}

// The same reply reads differently by encoding: C2 9B is one control in UTF-8, but a letter and a
// control in Latin-1. E0 82 is a broken sequence in UTF-8, while in Latin-1 E0 is a letter and
// only 82 is escaped.
void TestTerminalQuery::filterAcrossBlocks_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("UTF-8") << int(TerminalFilter::Encoding::Utf8)
                           << QByteArray("one\ntwo\\x9B\xc2\xa9^[\\xE0\\x82\xe2\x80\x94<U+202E>\n");
    QTest::newRow("Latin-1")
        << int(TerminalFilter::Encoding::SingleByte)
        << QByteArray("one\ntwo\xc2\\x9B\xc2\xa9^[\xe0\\x82\xe2\\x80\\x94\xe2\\x80\xae\n");
}

void TestTerminalQuery::filterAcrossBlocks()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, expected);
    const QByteArray reply("one\r\ntwo\xc2\x9b\xc2\xa9\x1b\xe0\x82\xe2\x80\x94\xe2\x80\xae\r\n");
    // Tries every cut in the 23 bytes, from an empty first block to an empty second one. Cuts
    // between CR and LF or inside a multi-byte character show whether the filter carries its state
    // from one feed() to the next. Each cut needs a new filter, so that no state is left from the
    // one before.
    for (qsizetype split = 0; split <= reply.size(); ++split) {
        TerminalFilter filter {TerminalFilter::Encoding(encoding)};
        QByteArray shown = filter.feed(reply.first(split));
        shown += filter.feed(reply.sliced(split));
        shown += filter.finish();
        QCOMPARE(shown, expected);
    }
}

void TestTerminalQuery::localeEncoding_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<int>("encoding");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << int(TerminalFilter::Encoding::Utf8);
    QTest::newRow("C") << QByteArray("C") << int(TerminalFilter::Encoding::SingleByte);
    // No such locale exists, so the character set has to come from the part after the dot. The
    // spelling utf8, without a hyphen, must count as UTF-8 too.
    QTest::newRow("not installed, UTF-8 by name")
        << QByteArray("xx_NOWHERE.utf8") << int(TerminalFilter::Encoding::Utf8);
    QTest::newRow("not installed, Latin-1 by name")
        << QByteArray("xx_NOWHERE.ISO-8859-1") << int(TerminalFilter::Encoding::SingleByte);
}

// Asked of the environment, not of the process: Qt has its own idea of the
// character set by now.
void TestTerminalQuery::localeEncoding()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(int, encoding);
    const QByteArray saved = qgetenv("LC_ALL");
    // qgetenv() returns an empty array both for an unset and for an empty variable, so the
    // difference is kept separately for restoring.
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    qputenv("LC_ALL", lcAll);
    const TerminalFilter::Encoding found = TerminalFilter::localeEncoding();
    // Restored before the comparison, since a failing QCOMPARE returns from the function at once
    // and would leave the changed locale to later tests.
    if (wasSet)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    QCOMPARE(int(found), encoding);
}

// Status 1 stands here for a query that timed out, 2 for one that failed on the network or was
// given bad arguments.
void TestTerminalQuery::exitStatus_data()
{
    QTest::addColumn<QString>("address"); // PORT stands for the fixture's port
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("stdErr"); // a part of it
    const int reply = int(FingerFixture::Mode::Reply);
    const int silent = int(FingerFixture::Mode::Silent);
    const int reset = int(FingerFixture::Mode::ResetAfterReply);
    QTest::newRow("server closes: 0") << QStringLiteral("finger://ann@127.0.0.1:PORT") << reply
                                      << QStringList() << 0 << QByteArray();
    QTest::newRow("finger address: 0") << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
                                       << QStringList() << 0 << QByteArray();
    QTest::newRow("silent server: 1")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << silent
        << QStringList {QStringLiteral("--timeout"), QStringLiteral("1")} << 1
        << QByteArray("Time out!");
    QTest::newRow("reset after the reply: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << reset << QStringList() << 2
        << QByteArray("Error 10054 (Connection reset by peer) recieving");
    // The top-level domain .invalid is reserved and never resolves in the public DNS.
    QTest::newRow("unresolvable host: 2")
        << QStringLiteral("ann@no-such-host.invalid") << reply << QStringList() << 2
        << QByteArray("finding address for host");
    // Relies on nothing listening on port 1 of the machine, so the connection is refused at once.
    QTest::newRow("refused: 2") << QStringLiteral("finger://127.0.0.1:1/ann") << reply
                                << QStringList() << 2 << QByteArray("Connection refused");
    QTest::newRow("-4 on an IPv4 address: 0")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
        << QStringList {QStringLiteral("-4")} << 0 << QByteArray();
    // The option restricts the address family, and a numeric address of the other family then
    // yields no usable record.
    QTest::newRow("-6 on an IPv4 address: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
        << QStringList {QStringLiteral("--ipv6")} << 2 << QByteArray("no data record");
    QTest::newRow("-4 on an IPv6 address: 2")
        << QStringLiteral("finger://[::1]:PORT/ann") << reply << QStringList {QStringLiteral("-4")}
        << 2 << QByteArray("no data record");
    QTest::newRow("no host: 2") << QStringLiteral("ann") << reply << QStringList() << 2
                                << QByteArray("No host given");
    // %0D%0A decodes to CR LF. Sent on, it would end the request line early and start a second
    // one, so the program has to refuse it.
    QTest::newRow("line break in user: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/a%0D%0Ab") << reply << QStringList() << 2
        << QByteArray("line break");
    QTest::newRow("bad time-out: 2")
        << QStringLiteral("finger://127.0.0.1:PORT/ann") << reply
        << QStringList {QStringLiteral("--timeout"), QStringLiteral("soon")} << 2
        << QByteArray("--timeout");
}

void TestTerminalQuery::exitStatus()
{
    QFETCH(QString, address);
    QFETCH(int, mode);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, stdErr);
    m_server->mode = FingerFixture::Mode(mode);
    // Every byte as sent, control characters too: standard output is a pipe here.
    m_server->reply = QByteArray("Login: ann\r\n\x1b[1mPlan:\x1b[0m\r\n\0end", 30);
    const QStringList arguments = options
        + QStringList {QStringLiteral("--query"),
            QString(address).replace(QStringLiteral("PORT"), QString::number(m_server->port()))};
    QVERIFY(run(arguments));
    // An empty expected text is contained in anything, so rows that expect none do not check that
    // standard error is empty. It is tested before the status so that a failure shows the
    // program's own message.
    QVERIFY2(m_err.contains(stdErr), m_err.constData());
    QCOMPARE(m_status, status);
    // A reset still leaves what came before it printed.
    if (status == 0 || FingerFixture::Mode(mode) == FingerFixture::Mode::ResetAfterReply) {
        QCOMPARE(m_out, m_server->reply);
        // Exactly one request, holding just the user name and CR LF, whichever form of address was
        // given. The other failing rows are left out, as most of them never get as far as a
        // request.
        QCOMPARE(m_server->requests, QList<QByteArray> {"ann\r\n"});
    }
}

void TestTerminalQuery::ipv6AddressIsQueried_data()
{
    QTest::addColumn<QString>("address"); // PORT stands for the fixture's port
    // The brackets keep the colons of the IPv6 address apart from the one before the port.
    QTest::newRow("user in the path") << QStringLiteral("finger://[::1]:PORT/ann");
    QTest::newRow("user before the host") << QStringLiteral("finger://ann@[::1]:PORT");
}

void TestTerminalQuery::ipv6AddressIsQueried()
{
    QFETCH(QString, address);
    // A server of its own on the IPv6 loopback address; the one made by init() is not used in this
    // test.
    FingerFixture server6;
    if (!server6.listen(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("this machine has no IPv6 loopback address");
    server6.reply = "Login: ann\r\n";
    QVERIFY(run({QStringLiteral("--query"),
        QString(address).replace(QStringLiteral("PORT"), QString::number(server6.port()))}));
    QVERIFY2(m_err.isEmpty(), m_err.constData());
    QCOMPARE(m_status, 0);
    QCOMPARE(m_out, server6.reply);
    QCOMPARE(server6.requests, QList<QByteArray> {"ann\r\n"});
}

// A pipe that the program's starter left non-blocking fills up faster than
// it is read: the program waits for it instead of dropping what did not fit.
void TestTerminalQuery::nonBlockingOutputLosesNothing()
{
    // Cleared first, because the loop appends and the fixture may already hold a reply.
    m_server->reply.clear();
    // Each line is 24 bytes, so the loop stops after 174763 lines with 4194312 bytes, just over 4
    // MiB and far more than a pipe holds. The running numbers make every line different, so a lost
    // or repeated piece cannot go unnoticed.
    for (int line = 0; m_server->reply.size() < 4 << 20; ++line)
        m_server->reply += QByteArray::number(line).rightJustified(10, '0') + " of the plan\r\n";
    QVERIFY(run({QStringLiteral("--query"),
                    QStringLiteral("finger://127.0.0.1:%1/ann").arg(m_server->port())},
        60000, Output::NonBlockingPipe));
    QVERIFY2(m_err.isEmpty(), m_err.constData());
    QCOMPARE(m_status, 0);
    // The sizes are compared first, so that a failure tells how many bytes are missing.
    QCOMPARE(m_out.size(), m_server->reply.size());
    QVERIFY(m_out == m_server->reply);
}

void TestTerminalQuery::unwritableOutput_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<QByteArray>("reason");
    // The reasons are the system's texts for ENOSPC, EPIPE and EBADF.
    QTest::newRow("full disk") << int(Output::FullDisk) << QByteArray("No space left on device");
    QTest::newRow("closed pipe") << int(Output::ClosedPipe) << QByteArray("Broken pipe");
    // With descriptor 1 free, the next file or socket the program opens may be given that number.
    // The expected error also shows that the reply was not written into such a stranger.
    QTest::newRow("closed output") << int(Output::Closed) << QByteArray("Bad file descriptor");
}

// A reply that cannot be written is a failure, reported as one: never status
// 0, never death by SIGPIPE.
void TestTerminalQuery::unwritableOutput()
{
    QFETCH(int, output);
    QFETCH(QByteArray, reason);
    m_server->reply = QByteArray(100000, 'x');
    QVERIFY(run({QStringLiteral("--query"),
                    QStringLiteral("finger://127.0.0.1:%1/ann").arg(m_server->port())},
        20000, Output(output)));
    // Death by SIGPIPE would show up here as -1, since run() reports only normal exits by their
    // code.
    QCOMPARE(m_status, 1);
    QVERIFY2(m_err.contains("The reply could not be written: " + reason), m_err.constData());
}

void TestTerminalQuery::terminalOutputIsFiltered_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("shown");
    // ESC becomes ^[, the two-byte letter is kept, C2 9B becomes \x9B, the override is named, the
    // stray FF is shown as a byte and CR LF shrinks to LF.
    QTest::newRow("UTF-8 terminal")
        << QStringList() << QByteArray("C.UTF-8")
        << QByteArray("Plan:^[[1m caf\xc3\xa9 \\x9B2J <U+202E>txt\\xFF\n");
    // Taken byte by byte, C2 and E2 are printable and stay, while the 9B and 80 after them are C1
    // controls and are escaped. FF is a letter here and passes unchanged.
    QTest::newRow("terminal of another character set")
        << QStringList() << QByteArray("C")
        << QByteArray("Plan:^[[1m caf\xc3\xa9 \xc2\\x9B2J \xe2\\x80\xaetxt\xff\n");
    // The CR LF in the expected bytes can only be compared because the pseudo-terminal is in raw
    // mode.
    QTest::newRow("--raw: the bytes unchanged")
        << QStringList {QStringLiteral("--raw")} << QByteArray("C.UTF-8")
        << QByteArray("Plan:\x1b[1m caf\xc3\xa9 \xc2\x9b"
                      "2J \xe2\x80\xaetxt\xff\r\n");
}

// On a terminal the reply is filtered for the terminal's character set, and
// the program ends without a word on standard error (a sanitizer's report
// would land there).
void TestTerminalQuery::terminalOutputIsFiltered()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, shown);
    m_server->reply = "Plan:\x1b[1m caf\xc3\xa9 \xc2\x9b"
                      "2J \xe2\x80\xaetxt\xff\r\n";
    QVERIFY(run(options
            + QStringList {QStringLiteral("--query"),
                QStringLiteral("finger://127.0.0.1:%1/ann").arg(m_server->port())},
        20000, Output::Terminal, locale));
    QVERIFY2(m_err.isEmpty(), m_err.constData());
    QCOMPARE(m_status, 0);
    QCOMPARE(m_out, shown);
}

void TestTerminalQuery::settingsTimeOutIsUsed()
{
    // Lies in the program's working directory, which is the temporary directory, and so is found
    // as a settings file.
    QFile ini(m_dir->filePath(QStringLiteral("tolvane.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[parameters]\ntimeout=1\n");
    // Closing flushes the buffered text to disk; the program would otherwise find an empty file.
    ini.close();
    m_server->mode = FingerFixture::Mode::Silent;
    // No user in the address: the request is then an empty line, which is why just CR LF is
    // expected below.
    const QString address = QStringLiteral("finger://127.0.0.1:%1/").arg(m_server->port());
    QVERIFY(run({QStringLiteral("--query"), address}));
    QCOMPARE(m_status, 1);
    QCOMPARE(m_server->requests, QList<QByteArray> {"\r\n"});
    // --timeout 0 turns the time-out off: the query ends when the server closes.
    QTimer::singleShot(1500, this, [this] { m_server->closeAll(); });
    QVERIFY(run(
        {QStringLiteral("--timeout"), QStringLiteral("0"), QStringLiteral("--query"), address}));
    QCOMPARE(m_status, 0);
}

// A core application without a GUI is enough: it provides the event loop for sockets and
// processes, and the tests run on machines with no display.
QTEST_GUILESS_MAIN(TestTerminalQuery)
#include "tst_terminalquery.moc"
