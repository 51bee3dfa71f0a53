/*
 * Checks, table by table, how finger addresses and the text of a host box are split into user,
 * host and port, and how a host and port are joined back into text. Rows pair raw input bytes with
 * the expected parts or, for refusals, with a fragment of the error message. The joined text is
 * also fed back through the splitter, so the two directions are held to the same syntax. The rows
 * share no state, and none needs a network or an event loop.
 */
#include "client/FingerAddress.h"

#include <QTest>

// Qt Test finds these slots by name: it calls the slot ending in _data first, then runs the
// matching test once for each row. Renaming one of a pair without the other leaves the test with
// no rows to fetch.
class TestFingerAddress : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void hostBoxText_data();
    void hostBoxText();
    void hostBoxTextOfAHostAndPort_data();
    void hostBoxTextOfAHostAndPort();
};

// Expected values are the decoded parts, not slices of the input. A port is always expected as a
// number, with 79 where the text names none.
void TestFingerAddress::parses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("user@host") << QByteArray("ann@gate") << QByteArray("ann") << QByteArray("gate")
                               << 79;
    // Exactly at the limit: 250 bytes of user plus the 5 of "@gate" make 255. In this form the
    // limit covers the whole text.
    QTest::newRow("user@host of 255 bytes")
        << QByteArray(250, 'a') + "@gate" << QByteArray(250, 'a') << QByteArray("gate") << 79;
    // Here the limit counts decoded bytes of the user alone: 253 letters, a space and "b" make
    // 255, although the escaped spelling takes 257.
    QTest::newRow("finger: user of 255 bytes")
        << "finger://gate/" + QByteArray(253, 'a') + "%20b" << QByteArray(253, 'a') + " b"
        << QByteArray("gate") << 79;
    // Only the second @ itself goes; the text on both sides of it stays, so "ga@te" becomes
    // "gate".
    QTest::newRow("user@host: second @ dropped")
        << QByteArray("ann@ga@te") << QByteArray("ann") << QByteArray("gate") << 79;
    QTest::newRow("no @: all user")
        << QByteArray("gate") << QByteArray("gate") << QByteArray() << 79;
    QTest::newRow("user@host is not decoded")
        << QByteArray("a%41@gate") << QByteArray("a%41") << QByteArray("gate") << 79;
    QTest::newRow("host: the user list")
        << QByteArray("finger://gate") << QByteArray() << QByteArray("gate") << 79;
    QTest::newRow("host and slash")
        << QByteArray("finger://gate/") << QByteArray() << QByteArray("gate") << 79;
    QTest::newRow("host/user") << QByteArray("finger://gate/ann") << QByteArray("ann")
                               << QByteArray("gate") << 79;
    QTest::newRow("host:port/user")
        << QByteArray("finger://gate:7979/ann") << QByteArray("ann") << QByteArray("gate") << 7979;
    QTest::newRow("empty port is 79")
        << QByteArray("finger://gate:/ann") << QByteArray("ann") << QByteArray("gate") << 79;
    QTest::newRow("user@host form")
        << QByteArray("finger://ann@gate") << QByteArray("ann") << QByteArray("gate") << 79;
    QTest::newRow("user@host:port")
        << QByteArray("finger://ann@gate:80") << QByteArray("ann") << QByteArray("gate") << 80;
    QTest::newRow("without slashes")
        << QByteArray("finger:ann@gate") << QByteArray("ann") << QByteArray("gate") << 79;
    QTest::newRow("scheme in capitals")
        << QByteArray("FINGER://gate/ann") << QByteArray("ann") << QByteArray("gate") << 79;
    // The escaped slash becomes part of the user, and hexadecimal digits may be lower case.
    QTest::newRow("percent-decoded user") << QByteArray("finger://gate/ann%20lee%2fx")
                                          << QByteArray("ann lee/x") << QByteArray("gate") << 79;
    // Only the first slash after the host is a separator. The second belongs to the user, which
    // therefore starts with "/W".
    QTest::newRow("verbose request")
        << QByteArray("finger://gate//W%20ann") << QByteArray("/W ann") << QByteArray("gate") << 79;
    QTest::newRow("fragment dropped")
        << QByteArray("finger://gate/ann#top") << QByteArray("ann") << QByteArray("gate") << 79;
    // The brackets keep the colons of the address apart from the one before a port, and are not
    // part of the resulting host.
    QTest::newRow("IPv6 literal") << QByteArray("finger://[::1]/ann") << QByteArray("ann")
                                  << QByteArray("::1") << 79;
    QTest::newRow("IPv6 literal and port")
        << QByteArray("finger://[::1]:7979/") << QByteArray() << QByteArray("::1") << 7979;
    QTest::newRow("largest port") << QByteArray("finger://gate:65535") << QByteArray()
                                  << QByteArray("gate") << 65535;
}

void TestFingerAddress::parses()
{
    // The type and name in each QFETCH must match the column declared in the data slot, or the
    // test aborts.
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    const FingerAddressParse parsed = ParseFingerAddress(text);
    // On failure QVERIFY2 leaves the function and prints the parser's own message, so the parts of
    // a refused address are not compared.
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    QCOMPARE(parsed.address.user.bytes(), user);
    QCOMPARE(parsed.address.host.bytes(), host);
    QCOMPARE(int(parsed.address.port), port);
}

// Each reason is a short fragment of the expected message, which shows that the input was refused
// for the intended cause and not by some other check.
void TestFingerAddress::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // A finger request is a single line ended by CR LF, so a line break in the user would end the
    // request early and leave "root" behind as extra text. The check has to see the decoded bytes,
    // since the escaped text has no break in it.
    QTest::newRow("CR LF in the user")
        << QByteArray("finger://gate/ann%0D%0Aroot") << QStringLiteral("line break");
    QTest::newRow("LF alone") << QByteArray("finger://gate/ann%0a") << QStringLiteral("line break");
    QTest::newRow("NUL") << QByteArray("finger://gate/ann%00") << QStringLiteral("NUL");
    QTest::newRow("raw LF") << QByteArray("finger://gate/ann\nroot")
                            << QStringLiteral("line break");
    QTest::newRow("line break in userinfo")
        << QByteArray("finger://a%0d%0ab@gate") << QStringLiteral("line break");
    QTest::newRow("no host") << QByteArray("finger:///ann") << QStringLiteral("no host");
    QTest::newRow("nothing") << QByteArray("finger://") << QStringLiteral("no host");
    QTest::newRow("port 0") << QByteArray("finger://gate:0/ann") << QStringLiteral("port");
    // One more than 16 bits hold; narrowed to uint16_t it would turn into 0.
    QTest::newRow("port too big") << QByteArray("finger://gate:65536") << QStringLiteral("port");
    QTest::newRow("port not a number") << QByteArray("finger://gate:x/") << QStringLiteral("port");
    QTest::newRow("bad escape") << QByteArray("finger://gate/a%4") << QStringLiteral("hexadecimal");
    QTest::newRow("bad escape digits")
        << QByteArray("finger://gate/a%zz") << QStringLiteral("hexadecimal");
    QTest::newRow("bare IPv6") << QByteArray("finger://::1/ann") << QStringLiteral("brackets");
    QTest::newRow("unclosed bracket") << QByteArray("finger://[::1/ann") << QStringLiteral("]");
    QTest::newRow("user twice") << QByteArray("finger://ann@gate/bob") << QStringLiteral("twice");
    QTest::newRow("user@host: CR LF in the user")
        << QByteArray("a\r\nb@gate") << QStringLiteral("line break");
    QTest::newRow("user@host: LF alone")
        << QByteArray("ann\n@gate") << QStringLiteral("line break");
    // The explicit length of 10 keeps the bytes after the NUL. Without it the array would end at
    // "ann", which is a valid address with no host.
    QTest::newRow("user@host: NUL in the user")
        << QByteArray("ann\0x@gate", 10) << QStringLiteral("NUL");
    QTest::newRow("user@host: CR in the host")
        << QByteArray("ann@ga\rte") << QStringLiteral("host name");
    QTest::newRow("no host: LF in the user")
        << QByteArray("ann\r\nroot") << QStringLiteral("line break");
    // Cut at 255 bytes, these would ask another host (gate.example.org as
    // "gate.exa"), another port, or another user.
    QTest::newRow("user@host over 255 bytes")
        << QByteArray(247, 'a') + "@gate.example.org" << QStringLiteral("longer than 255 bytes");
    QTest::newRow("user@host:port over 255 bytes")
        << QByteArray(245, 'a') + "@127.0.0.1:7979" << QStringLiteral("longer than 255 bytes");
    QTest::newRow("finger: user over 255 bytes")
        << "finger://gate/" + QByteArray(256, 'a') << QStringLiteral("user name is longer");
    // Decoding gives 254 letters and two spaces, 256 bytes, one over the limit.
    QTest::newRow("finger: decoded user over 255 bytes") << "finger://gate/" + QByteArray(254, 'a')
            + "%20%20" << QStringLiteral("user name is longer");
    QTest::newRow("finger: host over 255 bytes") << "finger://" + QByteArray(250, 'g')
            + ".example.org/ann" << QStringLiteral("host name is longer");
}

void TestFingerAddress::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    const FingerAddressParse parsed = ParseFingerAddress(text);
    QVERIFY(!parsed.ok);
    QVERIFY2(parsed.error.startsWith(QStringLiteral("Invalid finger address")),
        qPrintable(parsed.error));
    QVERIFY2(parsed.error.contains(reason), qPrintable(parsed.error));
}

// Unlike a full address, a host box may leave the port open, so "gate" gives none while "gate:"
// gives 79. Zero can mark the missing port because port 0 is itself refused.
void TestFingerAddress::hostBoxText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port"); // 0: none named
    QTest::newRow("name") << QByteArray("gate") << true << QByteArray("gate") << 0;
    QTest::newRow("name:port") << QByteArray("gate:7979") << true << QByteArray("gate") << 7979;
    QTest::newRow("address:port") << QByteArray("127.0.0.1:7979") << true << QByteArray("127.0.0.1")
                                  << 7979;
    QTest::newRow("empty port is 79") << QByteArray("gate:") << true << QByteArray("gate") << 79;
    QTest::newRow("bare IPv6") << QByteArray("::1") << true << QByteArray("::1") << 0;
    // More than one colon without brackets means an IPv6 address, so the final ":2" stays in the
    // host and is not read as a port.
    QTest::newRow("bare IPv6, full")
        << QByteArray("fe80::1:2") << true << QByteArray("fe80::1:2") << 0;
    // With no port after them the brackets stay in the host; the next row, which has a port, loses
    // them.
    QTest::newRow("IPv6 in brackets") << QByteArray("[::1]") << true << QByteArray("[::1]") << 0;
    QTest::newRow("[IPv6]:port") << QByteArray("[::1]:7979") << true << QByteArray("::1") << 7979;
    QTest::newRow("port 65535") << QByteArray("gate:65535") << true << QByteArray("gate") << 65535;
    QTest::newRow("port 0") << QByteArray("gate:0") << false << QByteArray() << 0;
    QTest::newRow("port 65536") << QByteArray("gate:65536") << false << QByteArray() << 0;
    QTest::newRow("port not a number") << QByteArray("gate:finger") << false << QByteArray() << 0;
    // Common number conversions accept a leading plus, so this row demands digits only.
    QTest::newRow("signed port") << QByteArray("gate:+79") << false << QByteArray() << 0;
    QTest::newRow("no host") << QByteArray(":7979") << false << QByteArray() << 0;
    QTest::newRow("[IPv6]:bad") << QByteArray("[::1]:x") << false << QByteArray() << 0;
}

void TestFingerAddress::hostBoxText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    const HostPortParse parsed = SplitHostPort(ShortText(text));
    QCOMPARE(parsed.ok, ok);
    if (!ok) {
        // The message must quote the input as typed. Host and port are not looked at after a
        // refusal.
        QVERIFY2(parsed.error.startsWith(QStringLiteral("Invalid host \"") + QLatin1String(text)),
            qPrintable(parsed.error));
        return;
    }
    QCOMPARE(parsed.host.bytes(), host);
    QCOMPARE(parsed.port.value_or(0), port);
}

void TestFingerAddress::hostBoxTextOfAHostAndPort_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("name") << QByteArray("gate") << 7979 << QByteArray("gate:7979");
    QTest::newRow("port 79") << QByteArray("gate") << 79 << QByteArray("gate:79");
    // Brackets are added because "::1:7979" would read back as one longer IPv6 address.
    QTest::newRow("IPv6") << QByteArray("::1") << 7979 << QByteArray("[::1]:7979");
    // The port would be cut off at the box's limit, and name another one.
    const QByteArray longHost(ShortText::MaxLength - 3, 'h');
    // Three bytes are left but ":7979" needs five, so the host is expected alone, without a
    // shortened port such as ":79".
    QTest::newRow("no room for the port") << longHost << 7979 << longHost;
}

// The text that names a host and port reads back as that host and port.
void TestFingerAddress::hostBoxTextOfAHostAndPort()
{
    QFETCH(QByteArray, host);
    QFETCH(int, port);
    QFETCH(QByteArray, text);
    const ShortText joined = JoinHostPort(ShortText(host), uint16_t(port));
    QCOMPARE(joined.bytes(), text);
    // Text equal to the host means the port was left out, so there is no port to read back.
    if (text == host)
        return;
    const HostPortParse parsed = SplitHostPort(joined);
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.host.bytes(), host);
    QCOMPARE(parsed.port.value_or(0), port);
}

// Runs the tests without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestFingerAddress)
#include "tst_fingeraddress.moc"
