/*
 * Tests a cache of reverse look-up replies by address, where a failed look-up is stored as well.
 * Both store and find take the time as an argument, so the cases reach expiry by shifting one
 * clock reading and need no sleep.
 */
#include "platform/ReverseLookupCache.h"
#include "platform/SocketsLib.h"

#include <QTest>

using namespace std::chrono_literals;

class TestReverseLookupCache : public QObject
{
    Q_OBJECT

private slots:
    void keepsAnswersForAWhile_data();
    void keepsAnswersForAWhile();
    void fullCacheStillTakesNewPeers();
};

void TestReverseLookupCache::keepsAnswersForAWhile_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("found");
    // The limit is exclusive: an answer 9 seconds old is still found, one exactly 10 seconds old
    // is gone.
    QTest::newRow("name, fresh") << 0 << 9 << true;
    QTest::newRow("name, expired") << 0 << 10 << false;
    QTest::newRow("no such name") << SocketsLib::WSAHOST_NOT_FOUND << 1 << true;
    QTest::newRow("no data") << SocketsLib::WSANO_DATA << 1 << true;
    QTest::newRow("no answer in time") << SocketsLib::WSATRY_AGAIN << 9 << true;
    QTest::newRow("no answer, expired") << SocketsLib::WSATRY_AGAIN << 10 << false;
    QTest::newRow("failure") << SocketsLib::WSANO_RECOVERY << 1 << true;
}

void TestReverseLookupCache::keepsAnswersForAWhile()
{
    QFETCH(int, error);
    QFETCH(int, secondsLater);
    QFETCH(bool, found);
    ReverseLookupCache cache;
    const auto stored = ReverseLookupCache::Clock::now();
    cache.store(0x0100007f, error, "reply", stored);
    const auto hit = cache.find(0x0100007f, stored + std::chrono::seconds(secondsLater));
    QCOMPARE(hit.has_value(), found);
    if (found) {
        QCOMPARE(hit->error, error);
        QCOMPARE(hit->reply, QByteArray("reply"));
    }
    // A different address must miss even at the moment of storing, when age cannot be the reason.
    QVERIFY(!cache.find(0x0200007f, stored));
}

void TestReverseLookupCache::fullCacheStillTakesNewPeers()
{
    ReverseLookupCache cache;
    const auto now = ReverseLookupCache::Clock::now();
    // Fills the cache to Capacity with entries 20 seconds old, past the 10 seconds at which the
    // other case sees a name expire.
    for (uint32_t a = 0; a < ReverseLookupCache::Capacity; ++a)
        cache.store(a, 0, "old", now - 20s);
    cache.store(0xffffffff, 0, "new", now);
    QVERIFY(cache.find(0xffffffff, now));
    QVERIFY(!cache.find(0, now));
}

QTEST_GUILESS_MAIN(TestReverseLookupCache)
#include "tst_reverselookupcache.moc"
