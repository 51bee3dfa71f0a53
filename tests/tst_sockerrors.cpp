/*
 * Checks how socket error numbers become texts and exceptions. ErrorText turns a number into its
 * stored text, which for many operations is a template with %d and %s; RaiseSockError fills that
 * template with the error's number and text and throws it as ESockError. TSocket::CheckError sits
 * on top: it looks at a call's status and the last reported error, and decides between passing the
 * result, tolerating one given error and raising.
 */
#include "platform/SocketsLib.h"
#include "sockets/SockLayer.h"

#include <QTest>

class TestSockErrors : public QObject
{
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void raiseSockError_data();
    void raiseSockError();
    void messagesNeverExceed255Bytes();
    void checkError_data();
    void checkError();
};

void TestSockErrors::errorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero is empty") << 0 << QByteArray();
    QTest::newRow("library text") << 10061 << QByteArray("Connection refused");
    QTest::newRow("comma kept") << 10037 << QByteArray("Operation, already in progress");
    QTest::newRow("resolver") << 11003
                              << QByteArray("Non-Recoverable errors: FORMERR, REFUSED, NOTIMP");
    // An operation's text comes back with its placeholders unfilled, and the spelling is compared
    // byte for byte, so correcting it in the table breaks this row.
    QTest::newRow("misspelt listen") << 20013 << QByteArray("Error %d (%s) listining");
    QTest::newRow("misspelt receive") << 20014 << QByteArray("Error %d (%s) recieving");
    QTest::newRow("plain layer text") << 20020 << QByteArray("Socket Already opened");
    // A number without a stored text still gives a message that names it, negative numbers
    // included.
    QTest::newRow("no stored text") << 12345 << QByteArray("Unknown Error 12345");
    QTest::newRow("negative") << -7 << QByteArray("Unknown Error -7");
}

void TestSockErrors::errorText()
{
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    QCOMPARE(ErrorText(code).bytes(), text);
}

void TestSockErrors::raiseSockError_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("message");
    // With operation 0 there is no template, so the message is the error's own text alone.
    QTest::newRow("not started, no operation")
        << 10093 << 0 << QByteArray("Successful WSASTARTUP not yet performed");
    QTest::newRow("already connected") << 10056 << 0 << QByteArray("Socket is already connected");
    QTest::newRow("lookup timed out") << 10060 << 20001
                                      << QByteArray("Error 10060 (Connection timed out) finding "
                                                    "address for host");
    QTest::newRow("host not found")
        << 11001 << 20001 << QByteArray("Error 11001 (Host not found) finding address for host");
    QTest::newRow("refused connect")
        << 10061 << 20008 << QByteArray("Error 10061 (Connection refused) connecting");
    // The fallback text takes the place of %s, so the number appears twice in the message.
    QTest::newRow("unknown error inside operation")
        << 12345 << 20015 << QByteArray("Error 12345 (Unknown Error 12345) sending");
    QTest::newRow("error 0 leaves parentheses empty")
        << 0 << 20003 << QByteArray("Error 0 () calling WSAAsyncGetHostByName");
    // This operation's text has no placeholders, so error 10054 leaves no trace in the message.
    QTest::newRow("operation without placeholders")
        << 10054 << 20017 << QByteArray("No address specified");
    QTest::newRow("unknown operation") << 10054 << 29999 << QByteArray("Unknown Error 29999");
    QTest::newRow("startup") << 10091 << 20016
                             << QByteArray("Error 10091 (Network SubSystem is unavailable) "
                                           "starting up WinSock");
}

void TestSockErrors::raiseSockError()
{
    QFETCH(int, error);
    QFETCH(int, operation);
    QFETCH(QByteArray, message);
    try {
        RaiseSockError(error, operation);
        // Reached only when nothing was thrown; a plain return counts as a failure.
        QFAIL("RaiseSockError returned");
    } catch (const ESockError &e) {
        QCOMPARE(QByteArray(e.what()), message);
    }
}

void TestSockErrors::messagesNeverExceed255Bytes()
{
    for (int code : {0, 10035, 11004, 20012, 20019, 31000}) {
        QVERIFY(ErrorText(code).size() <= 255);
        QVERIFY(SockErrorMessage(11003, code).size() <= 255);
    }
}

void TestSockErrors::checkError_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("lastError");
    QTest::addColumn<QByteArray>("raised");
    // Status -1 with the tolerated error 10035 gives result 0 and no exception, but the error
    // stays readable in LastError().
    QTest::newRow("would block let through") << -1 << 10035 << 0 << 10035 << QByteArray();
    QTest::newRow("reset raises") << -1 << 10054 << 0 << 10054
                                  << QByteArray("Error 10054 (Connection reset by peer) sending");
    // A status other than a failure is handed through; the reported 10054 is ignored and
    // LastError() becomes 0.
    QTest::newRow("success passes the count") << 7 << 10054 << 7 << 0 << QByteArray();
}

void TestSockErrors::checkError()
{
    QFETCH(int, status);
    QFETCH(int, reported);
    QFETCH(int, result);
    QFETCH(int, lastError);
    QFETCH(QByteArray, raised);
    TSocket socket(nullptr);
    // A stale value that no row expects, so the test sees that CheckError overwrites it, with 0 on
    // success as well.
    socket.SetLastError(99);
    SocketsLib::WSASetLastError(reported);
    QByteArray message;
    int got = -2;
    try {
        got = socket.CheckError(status, 10035, SockOp::Sending);
    } catch (const ESockError &e) {
        message = e.what();
    }
    QCOMPARE(message, raised);
    // When CheckError throws, got is never assigned, so the result column means nothing in the
    // raising row.
    if (raised.isEmpty())
        QCOMPARE(got, result);
    QCOMPARE(int(socket.LastError()), lastError);
}

QTEST_GUILESS_MAIN(TestSockErrors)
#include "tst_sockerrors.moc"
