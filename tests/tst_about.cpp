/*
 * Tests the about box and the functions behind its figures with made-up machine facts, so the
 * expected texts can be fixed. A test that builds a box first gives the dialog a facts source,
 * since the labels are filled from what that source returns, and then reads the finished labels or
 * runs the box modally. The formatting and parsing functions are called directly with literal
 * numbers and text.
 */
#include "platform/MachineFacts.h"
#include "window/Aboutdlg.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void boxShowsComponentAndFacts();
    void unknownFactsKeepTheirUnits();
    void units_data();
    void units();
    void cpuInfoParsing();
    void executeBuildsAFreshBoxEachTime();
    void textFollowsADarkPalette();

private:
    static MachineFacts sampleFacts();
};

// Static, so that it can be handed to setFactsSource as a plain function and called whenever a box
// is built.
MachineFacts TestAbout::sampleFacts()
{
    MachineFacts facts;
    facts.userName = QStringLiteral("Ann Example");
    facts.hostName = QStringLiteral("gate");
    facts.operatingSystem = QStringLiteral("Linux 6.1");
    facts.hasFloatingPointUnit = true;
    facts.processor = QStringLiteral("Test CPU 3000");
    facts.availableMemoryBytes = 900500;
    facts.totalMemoryBytes = 3602000;
    facts.freeDiskBytes = 999999;
    return facts;
}

void TestAbout::boxShowsComponentAndFacts()
{
    TAboutBoxDlg dialog;
    dialog.setFactsSource(sampleFacts);
    const std::unique_ptr<TAboutBox> box = dialog.CreateBox();
    QCOMPARE(box->windowTitle(), QStringLiteral("About tolvane"));
    QCOMPARE(box->ProductName->text(), QStringLiteral("tolvane"));
    QCOMPARE(box->Version->text(), QStringLiteral("1.2"));
    QVERIFY(!box->Copyright->text().isEmpty());
    QVERIFY(!box->Comments->text().isEmpty());
    QCOMPARE(box->UserName->text(), QStringLiteral("Ann Example"));
    QCOMPARE(box->CompanyName->text(), QStringLiteral("gate"));
    // Only the ending is compared. qVersion() gives the version of the Qt library loaded at run
    // time, so the box has to report that one, not the version it was compiled against.
    QVERIFY(box->WinVersion->text().endsWith(QStringLiteral(", Qt ") + QLatin1String(qVersion())));
    QCOMPARE(box->DosVersion->text(), QStringLiteral("Linux 6.1"));
    QCOMPARE(box->Coprocessor->text(), QStringLiteral("Present"));
    QCOMPARE(box->CPU->text(), QStringLiteral("Test CPU 3000"));
    QCOMPARE(box->FreeMemory->text(), QStringLiteral("900 KB"));
    // The free share of the memory: 900500 of 3602000 bytes is exactly a quarter.
    QCOMPARE(box->FreeResources->text(), QStringLiteral("25%"));
    // 999999 bytes is one short of a megabyte of 1,000,000; the figure is cut down to 0, not
    // rounded up to 1.
    QCOMPARE(box->FreeDisk->text(), QStringLiteral("0 MB"));
    QCOMPARE(box->size(), QSize(298, 358));
    QCOMPARE(box->Button1->text(), QStringLiteral("OK"));
    QVERIFY(box->Button1->isDefault());
    QCOMPARE(box->findChild<QLabel *>(QStringLiteral("Label9"))->text(),
        QStringLiteral("Free Disk Space:"));
}

// A dark theme's light text stays light on its dark ground.
void TestAbout::textFollowsADarkPalette()
{
    TAboutBoxDlg dialog;
    dialog.setFactsSource(sampleFacts);
    const std::unique_ptr<TAboutBox> box = dialog.CreateBox();
    QPalette dark = box->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    // Set on the box alone. The labels get it by inheritance, so a label with a text colour of its
    // own would fail the loop below.
    box->setPalette(dark);
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    // Without this an empty list would let the loop pass with nothing checked.
    QVERIFY(labels.size() > 10);
    for (const QLabel *label : labels) {
        QVERIFY2(label->palette().color(label->foregroundRole()) == QColor(230, 230, 230),
            qPrintable(label->objectName()));
    }
}

void TestAbout::unknownFactsKeepTheirUnits()
{
    TAboutBoxDlg dialog;
    // Facts with no field filled in: the percentage must come out as 0% even though no total
    // memory was given to divide by.
    dialog.setFactsSource([] { return MachineFacts(); });
    const std::unique_ptr<TAboutBox> box = dialog.CreateBox();
    QCOMPARE(box->UserName->text(), QString());
    QCOMPARE(box->Coprocessor->text(), QStringLiteral("Not Present"));
    QCOMPARE(box->FreeMemory->text(), QStringLiteral("0 KB"));
    QCOMPARE(box->FreeResources->text(), QStringLiteral("0%"));
    QCOMPARE(box->FreeDisk->text(), QStringLiteral("0 MB"));
}

void TestAbout::units_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("disk");
    QTest::newRow("900 500") << qint64(900500) << QStringLiteral("900 KB")
                             << QStringLiteral("0 MB");
    // 2048000 / 1000 is 2048; dividing by 1024 would show 2000 KB instead.
    QTest::newRow("thousands not 1024s")
        << qint64(2048000) << QStringLiteral("2048 KB") << QStringLiteral("2 MB");
    // Too large for 32 bits, and cut again: 500107.86 MB shows as 500107.
    QTest::newRow("large") << qint64(500107862016) << QStringLiteral("500107862 KB")
                           << QStringLiteral("500107 MB");
}

void TestAbout::units()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, memory);
    QFETCH(QString, disk);
    QCOMPARE(formatFreeMemory(bytes), memory);
    QCOMPARE(formatFreeDisk(bytes), disk);
}

void TestAbout::cpuInfoParsing()
{
    // The double space in the model name must shrink to one, and the tabs before the colons must
    // not hide the keys.
    const QByteArray x86 = "processor\t: 0\nmodel name\t: AMD  EPYC 7B13\nflags\t\t: fpu vme de\n";
    QCOMPARE(processorFromCpuInfo(x86), QStringLiteral("AMD EPYC 7B13"));
    QVERIFY(floatingPointFromCpuInfo(x86, QStringLiteral("i386")));
    const QByteArray noFpu = "model name\t: Old\nflags\t\t: vme de\n";
    QVERIFY(!floatingPointFromCpuInfo(noFpu, QStringLiteral("i386")));
    // On ARM the evidence is vfp on the Features line, where x86 has fpu among its flags.
    QVERIFY(floatingPointFromCpuInfo("Features\t: half thumb vfp edsp\n", QStringLiteral("arm")));
    const QByteArray memInfo = "MemTotal:       16000000 kB\nMemAvailable:    8000000 kB\n";
    // The kB of this format are units of 1024 bytes, unlike the thousands the box displays; the
    // product, 8,192,000,000, needs 64 bits.
    QCOMPARE(memInfoBytes(memInfo, "MemAvailable"), qint64(8000000) * 1024);
    // A key that is not there gives -1, which keeps it apart from a real value of 0.
    QCOMPARE(memInfoBytes(memInfo, "SwapTotal"), qint64(-1));
    QCOMPARE(windowSystemName(QStringLiteral("xcb")), QStringLiteral("X11"));
    QCOMPARE(windowSystemName(QStringLiteral("wayland-egl")), QStringLiteral("Wayland"));
}

void TestAbout::executeBuildsAFreshBoxEachTime()
{
    TAboutBoxDlg dialog;
    int snapshots = 0;
    dialog.setFactsSource([&snapshots] {
        ++snapshots;
        return MachineFacts();
    });
    // QPointer turns null when its widget is deleted, which is how the last check sees that both
    // boxes are gone.
    QList<QPointer<QWidget>> boxes;
    for (int round = 0; round < 2; ++round) {
        // Queued before Execute, because Execute blocks in the box's own event loop; the timer
        // fires inside that loop, when the box is the active modal widget.
        QTimer::singleShot(0, this, [&boxes, round] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            boxes << box;
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("Button1"));
            if (round == 0)
                ok->click();
            else
                box->close();
        });
        const bool accepted = dialog.Execute();
        // Round 0 presses OK and must return true; round 1 closes the window and must return
        // false.
        QCOMPARE(accepted, round == 0);
    }
    QCOMPARE(snapshots, 2);
    QCOMPARE(boxes.size(), 2);
    QVERIFY(boxes[0] != boxes[1]);
    // The retries process events in between, so a deletion that was put off until the event loop
    // runs can still happen.
    QTRY_VERIFY_WITH_TIMEOUT(boxes[0].isNull() && boxes[1].isNull(), 2000);
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
