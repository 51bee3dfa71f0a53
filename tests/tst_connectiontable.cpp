/*
 * Checks the server's connection table and its slots without a network: socket handles are plain
 * integers, and plan files are written to temporary directories. Slots are numbered 1 to 5, with
 * -1 as the answer when none fits. Each case builds its own table or slot, so no state passes from
 * one case to the next.
 */
#include "server/ConnectionTable.h"
#include "server/DirectoryHandle.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConnectionTable : public QObject
{
    Q_OBJECT

private slots:
    void admitsHighestFreeSlotFirst();
    void refusesSixthConnection();
    void findSlotBySocketTakesLastMatch();
    void resetSlotKeepsSocketAndPlan();
    void endConnectionCountsOnce();
    void prepareAnswerDropsEarlierPlan();
};

void TestConnectionTable::admitsHighestFreeSlotFirst()
{
    ConnectionTable table;
    QCOMPARE(table.FindFreeSlot(), 5);
    QCOMPARE(table.admit(11), 5);
    QCOMPARE(table.admit(12), 4);
    QCOMPARE(table.admit(13), 3);
    QVERIFY(table.endConnection(4));
    // A freed slot is taken again only while it is the highest free one.
    QCOMPARE(table.FindFreeSlot(), 4);
    QCOMPARE(table.admit(14), 4);
    QCOMPARE(table.admit(15), 2);
    QCOMPARE(table.CountActiveSlots(), 4);
    // The kept counter must agree with the count taken over the slots: three admitted, one ended,
    // two more admitted gives 4.
    QCOMPARE(table.ActiveConnections, 4);
}

void TestConnectionTable::refusesSixthConnection()
{
    ConnectionTable table;
    for (int h = 1; h <= 5; ++h)
        QVERIFY(table.admit(h) != -1);
    QCOMPARE(table.FindFreeSlot(), -1);
    QCOMPARE(table.admit(6), -1);
    // A refused admission must leave the counter alone; at 6, ending the five real connections
    // would leave it at 1.
    QCOMPARE(table.ActiveConnections, 5);
    QCOMPARE(table.FindSlotBySocket(6), -1);
    for (int n = 1; n <= 5; ++n)
        QVERIFY(table.endConnection(n));
    QCOMPARE(table.CountActiveSlots(), 0);
    QCOMPARE(table.ActiveConnections, 0);
}

void TestConnectionTable::findSlotBySocketTakesLastMatch()
{
    ConnectionTable table;
    // Handles are written straight into the slots, since the case needs the same one in two
    // places.
    table.slot(2).SocketHandle = 7;
    table.slot(4).SocketHandle = 7;
    QCOMPARE(table.FindSlotBySocket(7), 4);
    QCOMPARE(table.FindSlotBySocket(8), -1);
    // Free slots hold the invalid handle, so looking it up finds a free slot, here 5 as the last,
    // and not -1. A slot number returned for that handle is no live connection.
    QCOMPARE(table.FindSlotBySocket(INVALID_SOCKET_HANDLE), 5);
}

void TestConnectionTable::resetSlotKeepsSocketAndPlan()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("joe.pln")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plan") == 4);
    // Closing flushes the bytes to disk, so that openPlan meets the complete file.
    file.close();

    ConnectionTable table;
    ConnectionSlot &s = table.slot(3);
    s.SocketHandle = 9;
    s.BytesSent = 10;
    s.PlanSize = 20;
    s.LastReadCount = 30;
    s.LastSentCount = 40;
    s.Request = "joe\r\n";
    s.PlanPath = ShortText::fromString(file.fileName());
    s.SendPending = true;
    DirectoryHandle directory;
    QVERIFY(s.openPlan(directory));
    s.ChunkBuffer[0] = 'x';

    table.ResetSlot(3);
    QCOMPARE(s.SocketHandle, 9);
    QCOMPARE(s.BytesSent, 0);
    QCOMPARE(s.PlanSize, 0);
    QVERIFY(s.Request.isEmpty());
    QVERIFY(s.PlanPath.isEmpty());
    QVERIFY(!s.SendPending);
    // Reset leaves the plan file open; closing it is part of endConnection.
    QVERIFY(s.Plan.isOpen());
    // The last counts and the chunk buffer keep their old values, so code running after a reset
    // can't take them as zero.
    QCOMPARE(s.LastReadCount, 30);
    QCOMPARE(s.LastSentCount, 40);
    QCOMPARE(s.ChunkBuffer[0], 'x');
}

void TestConnectionTable::endConnectionCountsOnce()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("joe.pln")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ConnectionTable table;
    const int n = table.admit(21);
    // A second live connection makes a double count visible: the counter goes from 2 to 1, and a
    // repeated decrement would show 0.
    table.admit(22);
    table.slot(n).PlanPath = ShortText::fromString(file.fileName());
    DirectoryHandle directory;
    QVERIFY(table.slot(n).openPlan(directory));
    table.slot(n).ReadHeld = true;
    table.slot(n).DisconnectHeld = true;

    QVERIFY(table.endConnection(n));
    QVERIFY(!table.slot(n).Plan.isOpen());
    // Events held back for the ended connection must not reach the next one.
    QVERIFY(!table.slot(n).ReadHeld);
    QVERIFY(!table.slot(n).DisconnectHeld);
    QCOMPARE(table.FindSlotBySocket(21), -1);
    QCOMPARE(table.ActiveConnections, 1);
    // A second end of the same connection (a disconnect after the last send).
    QVERIFY(!table.endConnection(n));
    QCOMPARE(table.ActiveConnections, 1);
    QCOMPARE(table.CountActiveSlots(), 1);
}

void TestConnectionTable::prepareAnswerDropsEarlierPlan()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("joe.pln")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("12345") == 5);
    file.close();
    const ShortText serverPath = ShortText::fromString(dir.path());

    ConnectionSlot s;
    s.Request = "joe\r\n";
    s.prepareAnswer(serverPath);
    DirectoryHandle directory;
    QVERIFY(s.openPlan(directory));
    QCOMPARE(s.PlanSize, 5);
    // Stands for an answer cut off after 3 of its 5 bytes; were this kept, the next answer would
    // start at the wrong offset.
    s.BytesSent = 3;

    // A second line on the same connection: the whole text is looked up again.
    s.Request += "joe\r\n";
    s.prepareAnswer(serverPath);
    QVERIFY(!s.Plan.isOpen());
    QCOMPARE(s.BytesSent, 0);
    QVERIFY(s.PlanPath.isEmpty()); // the name holds the first line's CR LF
    // With an empty path there is nothing to open, so the second request yields no plan.
    QVERIFY(!s.openPlan(directory));
}

QTEST_GUILESS_MAIN(TestConnectionTable)
#include "tst_connectiontable.moc"
