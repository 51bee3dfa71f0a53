/*
 * Checks the query history kept in three combo boxes, with no window or network involved. A memo
 * item joins a user and a host as user@host: loading builds ten of them from the settings,
 * recording a query adds one from the two edit texts, and choosing one splits it back into the
 * user and host boxes. Items are compared as bytes, because names that are not valid UTF-8 must
 * come through unchanged. Each test starts with empty boxes and fills them itself.
 */
#include "client/SplitUserHost.h"
#include "core/TIniFile.h"
#include "window/QueryHistory.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Items = QList<QByteArray>;

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void split_data();
    void split();
    void presence_data();
    void presence();
    void loadWithoutPointers();
    void loadTakesPairsInOrder();
    void recordQuery();
    void recordEmptyUser();
    void chooseMemoItem();

private:
    static Items items(const QComboBox &box);

    // Made anew by init before each test, which also destroys the boxes of the test before.
    std::unique_ptr<QComboBox> m_hosts, m_users, m_memos;
};

void TestHistory::init()
{
    m_hosts = std::make_unique<QComboBox>();
    m_users = std::make_unique<QComboBox>();
    m_memos = std::make_unique<QComboBox>();
    // setEditText does nothing on a box that is not editable. The memo box stays a plain list,
    // where an item is picked and not typed.
    m_hosts->setEditable(true);
    m_users->setEditable(true);
}

Items TestHistory::items(const QComboBox &box)
{
    Items result;
    for (int i = 0; i < box.count(); ++i)
        result << QueryHistory::itemBytes(&box, i).bytes();
    return result;
}

// The first @ ends the user and later ones are dropped from the host: "ann@gate@x" gives "ann" and
// "gatex". Without an @ the whole text is the user.
void TestHistory::split_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("user@host") << QByteArray("ann@gate") << QByteArray("ann") << QByteArray("gate");
    QTest::newRow("second @ dropped")
        << QByteArray("ann@gate@x") << QByteArray("ann") << QByteArray("gatex");
    QTest::newRow("no user") << QByteArray("@gate") << QByteArray() << QByteArray("gate");
    QTest::newRow("no @") << QByteArray("gate") << QByteArray("gate") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("only @s") << QByteArray("@@@") << QByteArray() << QByteArray();
}

void TestHistory::split()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, host);
    const UserHost parts = SplitUserHost(ShortText(text));
    QCOMPARE(parts.user.bytes(), user);
    QCOMPARE(parts.host.bytes(), host);
}

void TestHistory::presence_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("present");
    QTest::newRow("ASCII case ignored") << QByteArray("gate") << QByteArray("Gate") << true;
    QTest::newRow("exact") << QByteArray("gate") << QByteArray("gate") << true;
    // The two spellings differ in their last byte, A5 against 85. That is the same 0x20 that
    // separates ASCII capitals from small letters, yet it must not count as case here.
    QTest::newRow("accented letters exact")
        << QByteArray("g\xc3\xa5te") << QByteArray("g\xc3\x85te") << false;
    QTest::newRow("Latin-1 accents exact") << QByteArray("\xe5") << QByteArray("\xc5") << false;
    QTest::newRow("length differs") << QByteArray("gate") << QByteArray("gate ") << false;
    // @ is 0x40 and the backquote 0x60, again 0x20 apart. Ignoring that bit without checking for a
    // letter would take them for equal.
    QTest::newRow("@ is not a letter") << QByteArray("@") << QByteArray("`") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
}

void TestHistory::presence()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, text);
    QFETCH(bool, present);
    QueryHistory::appendItem(m_hosts.get(), ShortText(item));
    QCOMPARE(QueryHistory::isPresent(m_hosts.get(), ShortText(text)), present);
}

// Without stored entries there are still ten items per box, and each memo is the lone @ between an
// empty user and an empty host.
void TestHistory::loadWithoutPointers()
{
    QueryHistory::load(TIniFile(QString {}), m_hosts.get(), m_users.get(), m_memos.get());
    QCOMPARE(items(*m_hosts), Items(10, QByteArray()));
    QCOMPARE(items(*m_users), Items(10, QByteArray()));
    QCOMPARE(items(*m_memos), Items(10, QByteArray("@")));
    QCOMPARE(m_hosts->currentText(), QString());
    QCOMPARE(m_users->currentText(), QString());
    // QComboBox selects the first item by itself when an empty box is filled, so having no
    // selection here has to be brought about by load.
    QCOMPARE(m_memos->currentIndex(), -1);
}

void TestHistory::loadTakesPairsInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tolvane.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // HOST1 in capitals must be found like host1. Pair 1 has no user and a host that contains an
    // @, so its memo is "@a@b", with the host kept whole. The host "gate" occurs twice, and both
    // stay: loading drops no duplicates, so an item's position equals its number in the file.
    file.write("[pointers]\nuser0=ann\nhost0=gate\nHOST1=a@b\nuser9=zed\nhost9=gate\n");
    // Closing writes out QFile's buffer; otherwise load could find an empty file.
    file.close();
    QueryHistory::load(TIniFile(path), m_hosts.get(), m_users.get(), m_memos.get());
    const Items hosts = items(*m_hosts);
    const Items users = items(*m_users);
    const Items memos = items(*m_memos);
    QCOMPARE(hosts.size(), 10);
    QCOMPARE(hosts.at(0), QByteArray("gate"));
    QCOMPARE(hosts.at(1), QByteArray("a@b"));
    QCOMPARE(hosts.at(9), QByteArray("gate"));
    QCOMPARE(users.at(9), QByteArray("zed"));
    QCOMPARE(memos.at(0), QByteArray("ann@gate"));
    QCOMPARE(memos.at(1), QByteArray("@a@b"));
    QCOMPARE(memos.at(9), QByteArray("zed@gate"));
}

void TestHistory::recordQuery()
{
    QueryHistory::load(TIniFile(QString {}), m_hosts.get(), m_users.get(), m_memos.get());
    m_users->setEditText(QStringLiteral("ann"));
    m_hosts->setEditText(QStringLiteral("gate"));
    // Some item is selected first, so the -1 checked after recording shows that record clears the
    // selection.
    m_memos->setCurrentIndex(3);
    QueryHistory::record(m_hosts.get(), m_users.get(), m_memos.get());
    // mid(10) skips the ten blank items from load and leaves what record appended.
    QCOMPARE(items(*m_users).mid(10), Items {"ann"});
    QCOMPARE(items(*m_hosts).mid(10), Items {"gate"});
    QCOMPARE(items(*m_memos).mid(10), Items {"ann@gate"});
    QCOMPARE(m_memos->currentIndex(), -1);

    m_users->setEditText(QStringLiteral("ANN"));
    m_hosts->setEditText(QStringLiteral("Gate"));
    QueryHistory::record(m_hosts.get(), m_users.get(), m_memos.get());
    // "ANN" and "Gate" match the recorded items apart from ASCII case, so nothing is added: ten
    // loaded and one recorded make 11.
    QCOMPARE(m_users->count(), 11);
    QCOMPARE(m_hosts->count(), 11);
    QCOMPARE(m_memos->count(), 11);
}

void TestHistory::recordEmptyUser()
{
    m_hosts->setEditText(QStringLiteral("gate"));
    QueryHistory::record(m_hosts.get(), m_users.get(), m_memos.get());
    // An empty user is recorded as an item of its own, since the box held none. The second call
    // finds it there and adds no other.
    QCOMPARE(items(*m_users), Items {""});
    QCOMPARE(items(*m_memos), Items {"@gate"});
    QueryHistory::record(m_hosts.get(), m_users.get(), m_memos.get());
    QCOMPARE(items(*m_users), Items {""});
}

void TestHistory::chooseMemoItem()
{
    QueryHistory::appendItem(m_hosts.get(), ShortText("gate"));
    QueryHistory::appendItem(m_memos.get(), ShortText("ann@GATE"));
    QueryHistory::appendItem(m_memos.get(), ShortText("bob@\xe5sen"));
    QueryHistory::takeMemoItem(m_hosts.get(), m_users.get(), m_memos.get(), 0);
    QCOMPARE(m_users->currentText(), QStringLiteral("ann"));
    QCOMPARE(m_hosts->currentText(), QStringLiteral("GATE"));
    // The host box shows "GATE" as the memo spells it, but its list keeps the one "gate", which
    // already matches. The user was not listed, so it is added.
    QCOMPARE(items(*m_hosts), Items {"gate"});
    QCOMPARE(items(*m_users), Items {"ann"});

    // A Latin-1 host keeps its bytes on the way from the memo to the host box.
    QueryHistory::takeMemoItem(m_hosts.get(), m_users.get(), m_memos.get(), 1);
    // The extra parentheses are needed: the preprocessor does not group by braces and would take
    // the comma between the items for one between macro arguments.
    QCOMPARE(items(*m_hosts), (Items {"gate", "\xe5sen"}));
    QCOMPARE(QueryHistory::boxText(m_hosts.get()).bytes(), QByteArray("\xe5sen"));
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
