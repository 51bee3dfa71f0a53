/*
 * Checks how bytes read from a connection become a finger request, then a name, then the path of a
 * .pln file. The tests build on one another: reads are collected until one ends in a line feed,
 * the end of line and a leading /W switch are taken off, and the remaining name is placed under a
 * directory. An empty path stands for a refused request. The test object holds no state, so each
 * data row stands alone.
 */
#include "server/RequestReader.h"

#include <QTest>

using namespace RequestReader;

class TestRequestReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // both names must change together.
    void completesOnlyOnFinalLineFeed_data();
    void completesOnlyOnFinalLineFeed();
    void longRequestKeeps255AndNamesNoPlan();
    void planName_data();
    void planName();
    void loginName_data();
    void loginName();
    void planFilePath_data();
    void planFilePath();
};

void TestRequestReader::completesOnlyOnFinalLineFeed_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("one read") << QByteArrayList {"joe\r\n"} << true << QByteArray("joe\r\n");
    QTest::newRow("two reads") << QByteArrayList {"jo", "e\r\n"} << true << QByteArray("joe\r\n");
    QTest::newRow("four reads") << QByteArrayList {"j", "o", "e", "\r\n"} << true
                                << QByteArray("joe\r\n");
    // A line feed inside a read does not count; only the last byte of the read decides.
    QTest::newRow("line feed mid-read")
        << QByteArrayList {"joe\r\nx"} << false << QByteArray("joe\r\nx");
    QTest::newRow("cr alone") << QByteArrayList {"joe\r"} << false << QByteArray("joe\r");
    // Collecting goes on after a completed line: the second read is appended behind the first, and
    // both stay in the request.
    QTest::newRow("second line") << QByteArrayList {"joe\r\n", "ann\r\n"} << true
                                 << QByteArray("joe\r\nann\r\n");
}

void TestRequestReader::completesOnlyOnFinalLineFeed()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(bool, complete);
    QFETCH(QByteArray, request);
    ShortText collected;
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const bool last = i == reads.size() - 1;
        const bool done = appendReceived(collected, ShortText(reads.at(i)));
        // The complete column describes only the last read. Earlier reads are judged by their own
        // ending, so "joe\r\n" in the two-line row must already report true.
        QCOMPARE(done, last ? complete : reads.at(i).endsWith('\n'));
    }
    QCOMPARE(collected.bytes(), request);
    // An empty text has no last byte to look at and must count as incomplete.
    QVERIFY(!completesRequest(ShortText()));
}

void TestRequestReader::longRequestKeeps255AndNamesNoPlan()
{
    ShortText request;
    QVERIFY(!appendReceived(request, ShortText(QByteArray(255, 'a'))));
    // The request is full, yet the read that ends in a line feed completes it.
    QVERIFY(appendReceived(request, ShortText(QByteArray(45, 'a') + "\r\n")));
    QCOMPARE(request.bytes(), QByteArray(255, 'a'));
    // The last two bytes are dropped whatever they are. Here the line ending was cut off, so two
    // letters go instead: 255 - 2 = 253.
    QCOMPARE(PlanName(request).bytes(), QByteArray(253, 'a'));
    // Directory, separator, 253 letters and ".pln" exceed the 255 bytes a path may have, so the
    // result is empty rather than a shortened path.
    QVERIFY(PlanFilePath(ShortText("/"), request).isEmpty());
}

void TestRequestReader::planName_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("joe") << QByteArray("joe\r\n") << QByteArray("joe");
    QTest::newRow("empty query") << QByteArray("\r\n") << QByteArray("defaults");
    // Two bytes are removed without checking for a carriage return, so the four bytes of "joe\n"
    // leave "jo".
    QTest::newRow("lf without cr") << QByteArray("joe\n") << QByteArray("jo");
    QTest::newRow("lf alone") << QByteArray("\n") << QByteArray("");
    QTest::newRow("verbose joe") << QByteArray("/W joe\r\n") << QByteArray("joe");
    QTest::newRow("verbose, blanks") << QByteArray("/W   joe\r\n") << QByteArray("joe");
    QTest::newRow("verbose list") << QByteArray("/W \r\n") << QByteArray("defaults");
    // /W counts as the switch when a blank or the end of the name follows it.
    QTest::newRow("verbose bare") << QByteArray("/W\r\n") << QByteArray("defaults");
    QTest::newRow("not verbose") << QByteArray("/Wjoe\r\n") << QByteArray("/Wjoe");
    QTest::newRow("lowercase w") << QByteArray("/w joe\r\n") << QByteArray("/w joe");
}

void TestRequestReader::planName()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, name);
    QCOMPARE(PlanName(ShortText(request)).bytes(), name);
}

// The defaults are asked for by an empty request alone: a login named
// "defaults" never answers it, while a request spelling the name out may.
void TestRequestReader::loginName_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("login");
    QTest::newRow("name") << QByteArray("ann\r\n") << QByteArray("ann");
    QTest::newRow("verbose") << QByteArray("/W   ann\r\n") << QByteArray("ann");
    QTest::newRow("empty request") << QByteArray("\r\n") << QByteArray();
    QTest::newRow("verbose empty") << QByteArray("/W  \r\n") << QByteArray();
    QTest::newRow("defaults spelt out") << QByteArray("defaults\r\n") << QByteArray("defaults");
    // A lone line feed gives no login, but its plan name is empty too instead of "defaults", hence
    // the exception for it in loginName().
    QTest::newRow("lf alone") << QByteArray("\n") << QByteArray();
}

void TestRequestReader::loginName()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, login);
    QCOMPARE(LoginName(ShortText(request)).bytes(), login);
    // The plan name is untouched by it.
    QCOMPARE(PlanName(ShortText(request)).bytes(),
        login.isEmpty() && request != "\n" ? QByteArray("defaults") : login);
}

void TestRequestReader::planFilePath_data()
{
    QTest::addColumn<QByteArray>("serverPath");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("path");
    const QByteArray dir("/srv/finger");
    QTest::newRow("joe") << dir << QByteArray("joe\r\n") << QByteArray("/srv/finger/joe.pln");
    QTest::newRow("defaults") << dir << QByteArray("\r\n")
                              << QByteArray("/srv/finger/defaults.pln");
    QTest::newRow("lf alone") << dir << QByteArray("\n") << QByteArray("/srv/finger/.pln");
    QTest::newRow("verbose") << dir << QByteArray("/W joe\r\n")
                             << QByteArray("/srv/finger/joe.pln");
    QTest::newRow("verbose list") << dir << QByteArray("/W\r\n")
                                  << QByteArray("/srv/finger/defaults.pln");
    // A separator is added even when the directory already ends in one.
    QTest::newRow("trailing separator")
        << QByteArray("/srv/") << QByteArray("joe\r\n") << QByteArray("/srv//joe.pln");
    // Two dots cannot climb out of the directory, because the suffix turns them into the file name
    // "...pln".
    QTest::newRow("dot dot is a plain name")
        << dir << QByteArray("..\r\n") << QByteArray("/srv/finger/...pln");
    QTest::newRow("wildcards literal")
        << dir << QByteArray("*?[a]\r\n") << QByteArray("/srv/finger/*?[a].pln");
    // Bytes from 0x80 up must pass. Where char is signed they are negative, so a plain comparison
    // with the blank would take them for control characters.
    QTest::newRow("utf-8 name") << dir << QByteArray("j\xc3\xb6rg\r\n")
                                << QByteArray("/srv/finger/j\xc3\xb6rg.pln");
    // Without a blank, /W belongs to the name, whose slash then refuses it. In the verbose row the
    // switch is gone before the name is checked.
    QTest::newRow("/Wjoe has a slash") << dir << QByteArray("/Wjoe\r\n") << QByteArray();
    QTest::newRow("slash") << dir << QByteArray("../etc/passwd\r\n") << QByteArray();
    QTest::newRow("backslash") << dir << QByteArray("..\\x\r\n") << QByteArray();
    QTest::newRow("drive") << dir << QByteArray("c:x\r\n") << QByteArray();
    // The length is given because the constructor would otherwise stop at the zero byte: 11 + 1 +
    // 1 + 2 = 15.
    QTest::newRow("nul") << dir << QByteArray("tolvane.log\0x\r\n", 15) << QByteArray();
    QTest::newRow("control char") << dir << QByteArray("jo\x01e\r\n") << QByteArray();
    QTest::newRow("tab") << dir << QByteArray("jo\te\r\n") << QByteArray();
    QTest::newRow("delete") << dir << QByteArray("jo\x7f\r\n") << QByteArray();
    QTest::newRow("verbose then slash") << dir << QByteArray("/W a/b\r\n") << QByteArray();
    // The longest path that fits: 2 for "/s", 1 separator, 248 letters and 4 for ".pln" make 255.
    // One more letter in the next row empties the result.
    QTest::newRow("path of 255") << QByteArray("/s") << QByteArray(248, 'n') + "\r\n"
                                 << QByteArray("/s/") + QByteArray(248, 'n') + ".pln";
    QTest::newRow("path of 256") << QByteArray("/s") << QByteArray(249, 'n') + "\r\n"
                                 << QByteArray();
}

void TestRequestReader::planFilePath()
{
    QFETCH(QByteArray, serverPath);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, path);
    QCOMPARE(PlanFilePath(ShortText(serverPath), ShortText(request)).bytes(), path);
}

// The tests need no window, so the main function made here sets up only a core application. The
// moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRequestReader)
#include "tst_requestreader.moc"
