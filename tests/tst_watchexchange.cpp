/*
 * Checks that a watch list survives being written and read back as plain text and as OPML, that an
 * import keeps the good entries and names the bad ones, and that the feed made from a store is
 * well-formed with lasting ids. The exchange cases are table-driven: the opml column picks which
 * pair of functions runs. The feed case works on a store in a temporary directory and reads the
 * XML back with Qt's stream reader.
 */
#include "watch/ChangeFeed.h"
#include "watch/WatchExchange.h"

#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Both the address and the rules must be valid, since the parsed results are used without a test.
// The cases pass only fixed strings that meet this.
WatchedPlan planOf(const char *address, const QStringList &rules = {})
{
    const WatchAddressParse parsed = ParseWatchAddress(address);
    WatchedPlan plan;
    plan.address = parsed.address.text;
    plan.target = parsed.address.target;
    QString error;
    plan.noise = *NoiseRules::fromPatterns(rules, error);
    return plan;
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Reduces the entries to their address texts, so that a failed comparison prints both lists.
QStringList addressesOf(const WatchExchange::Parse &parse)
{
    QStringList addresses;
    for (const WatchExchange::Entry &entry : parse.entries)
        addresses << QString::fromUtf8(entry.address.text);
    return addresses;
}

} // namespace

// The watch list in and out of files, and its feed.
class TestWatchExchange : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void importSkipsWhatIsNoPlan_data();
    void importSkipsWhatIsNoPlan();
    void feedIsAtom();
};

void TestWatchExchange::roundTrip_data()
{
    QTest::addColumn<bool>("opml");
    QTest::newRow("plain") << false;
    QTest::newRow("OPML") << true;
}

void TestWatchExchange::roundTrip()
{
    QFETCH(bool, opml);
    // Chosen to be hard to carry over: a rule with a space at its end, one with the characters XML
    // must escape, an IPv6 host with a port, an escaped space in a user, and a Gopher address.
    const QList<WatchedPlan> plans {
        planOf("ann@example.org", {QStringLiteral("^Updated: "), QStringLiteral("a\"<&'b")}),
        planOf("finger://[::1]:7979/bob%20smith"),
        planOf("gopher://example.org/1/phlog"),
    };
    const WatchExchange::Parse back = opml
        ? WatchExchange::importOpml(WatchExchange::exportOpml(plans))
        : WatchExchange::importPlain(WatchExchange::exportPlain(plans));
    QVERIFY2(back.skipped.isEmpty(), qPrintable(back.skipped.join(u'\n')));
    QCOMPARE(back.entries.size(), plans.size());
    for (qsizetype i = 0; i < plans.size(); ++i) {
        // Compares the parsed parts, because the text may come back in another spelling of the
        // same address.
        QCOMPARE(back.entries[i].address.target.user, plans[i].target.user);
        QCOMPARE(back.entries[i].address.target.host, plans[i].target.host);
        QCOMPARE(back.entries[i].address.target.port, plans[i].target.port);
        // Only OPML keeps the noise rules.
        QCOMPARE(
            back.entries[i].noise.patterns(), opml ? plans[i].noise.patterns() : QStringList());
    }
    QCOMPARE(back.entries[0].address.text, QByteArray("ann@example.org"));
}

void TestWatchExchange::importSkipsWhatIsNoPlan_data()
{
    QTest::addColumn<bool>("opml");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("skipped"); // a part of each message
    QTest::newRow("comments and blank lines")
        << false << QByteArray("# mine\n\n  ann@example.org  \r\n#bob@example.org\n")
        << texts({"ann@example.org"}) << QStringList();
    // One address lacks its host and the other has a port above 65535. Lines are counted from 1,
    // and the good line before them is still taken.
    QTest::newRow("a line that is no address is named")
        << false << QByteArray("ann@example.org\nann@\nbob@example.org:99999\n")
        << texts({"ann@example.org"}) << texts({"line 2: ", "line 3: "});
    // %0D%0A decodes to a line break, which would end the request line early and send the rest as
    // a second one.
    QTest::newRow("a request of its own in an escaped user")
        << false << QByteArray("finger://example.org/x%0D%0AGET%20/\n") << QStringList()
        << texts({"line 1: "});
    // The address is read from url, not from xmlUrl, and is found inside a folder as well.
    // Outlines that hold no plan are passed over without a message.
    QTest::newRow("OPML: feeds and folders are no plans")
        << true
        << QByteArray("<opml version=\"2.0\"><body><outline text=\"news\">"
                      "<outline text=\"feed\" xmlUrl=\"https://example.org/rss\"/>"
                      "<outline text=\"ann\" url=\"finger://example.org/ann\"/>"
                      "</outline></body></opml>")
        << texts({"finger://example.org/ann"}) << QStringList();
    // The open bracket is never closed. The whole outline is refused, rather than taken without
    // its rule.
    QTest::newRow("OPML: a rule that is no regular expression")
        << true
        << QByteArray("<opml xmlns:t=\"https://tolvane.org/ns/opml-watch\" version=\"2.0\"><body>"
                      "<outline url=\"finger://example.org/ann\" t:ignore1=\"(\"/></body></opml>")
        << QStringList() << texts({"outline 1: "});
    // Each entity repeats the one before ten times: a has 10 letters, b 100, and e would come to
    // 100,000. The reader has to give up, and no entry may come out of it.
    QTest::newRow("OPML: entities that would grow without end")
        << true
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                      "<opml version=\"2.0\"><body><outline text=\"&e;\" "
                      "url=\"finger://example.org/ann\"/></body></opml>")
        << QStringList() << texts({"is not OPML"});
    // What was read before the break is kept, and the break itself is reported.
    QTest::newRow("OPML: broken after the first outline")
        << true
        << QByteArray("<opml version=\"2.0\"><body><outline url=\"finger://example.org/ann\"/>"
                      "<outline url=")
        << texts({"finger://example.org/ann"}) << texts({"is not OPML"});
}

void TestWatchExchange::importSkipsWhatIsNoPlan()
{
    QFETCH(bool, opml);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, skipped);
    const WatchExchange::Parse parse
        = opml ? WatchExchange::importOpml(text) : WatchExchange::importPlain(text);
    QCOMPARE(addressesOf(parse), addresses);
    // Checked before the loop, which uses the same index for both lists.
    QCOMPARE(parse.skipped.size(), skipped.size());
    for (qsizetype i = 0; i < skipped.size(); ++i)
        QVERIFY2(parse.skipped[i].contains(skipped[i]), qPrintable(parse.skipped[i]));
}

// RFC 4287: the feed's and each entry's id, title and updated; an entry's id
// is its own and stays the same in the next write.
void TestWatchExchange::feedIsAtom()
{
    // Declared before the store, so the directory is removed only after the store has been
    // destroyed.
    QTemporaryDir dir;
    WatchStore store(dir.filePath(QStringLiteral("tolvane/watch.sqlite")));
    const qint64 id
        = *store.add(ParseWatchAddress("ann@example.org").address, QDateTime::currentDateTime());
    const QDateTime start = QDateTime::currentDateTime();
    // The first reply is the baseline; the two after it are changes, so the feed should have two
    // entries.
    store.recordReply(id, "one\n", false, start);
    store.recordReply(id, "two \x1b[2J <b>\n", false, start.addSecs(60));
    store.recordReply(id, "three\n", false, start.addSecs(120));
    const QUuid feed = ChangeFeed::feedId(store);
    QCOMPARE(ChangeFeed::feedId(store), feed);
    // Writes the feed anew at each call and collects the entry ids. path holds the names of the
    // open elements, so the feed's own id, at feed/id, is not taken for an entry's.
    const auto entryIds = [&] {
        QXmlStreamReader xml(ChangeFeed::current(store));
        QStringList ids;
        QStringList path;
        QString content;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                path << xml.name().toString();
                if (path == texts({"feed", "entry", "id"}))
                    ids << xml.readElementText();
                else if (path == texts({"feed", "entry", "content"}))
                    content += xml.readElementText();
                else
                    continue;
                // readElementText() has already read past the end tag, so the branch below won't
                // see it and the name must come off here. Other elements skip this and are taken
                // off at their end tag.
                path.removeLast();
            } else if (xml.isEndElement()) {
                path.removeLast();
            }
        }
        // On failure the error and the content take the place of the ids. The first of them does
        // not start with "urn:uuid:", so the checks below fail.
        if (xml.hasError() || !content.contains(QStringLiteral("two ^[[2J <b>")))
            return QStringList {xml.errorString(), content};
        return ids;
    };
    const QStringList ids = entryIds();
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids[0] != ids[1]);
    QVERIFY(ids[0].startsWith(QStringLiteral("urn:uuid:")));
    // The second call writes the feed again, so ids made up at each write would differ here.
    QCOMPARE(entryIds(), ids);
}

// No widgets are used, so a plain QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestWatchExchange)
#include "tst_watchexchange.moc"
