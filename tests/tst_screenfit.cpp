/*
 * Checks the arithmetic that centres a window, then shows dialogs on the undersized screen and
 * compares their frames with its available area. Each data row carries a function that builds its
 * dialog, so the widget comes into being inside the running case, after init has shown another
 * window. The order there is fit, centre, show, since centring depends on the final size. The last
 * case follows one dialog further, scrolling to a button and fitting it a second time. main hands
 * the screen size to runOnScreenOf, which must configure the platform before the application
 * object exists.
 */
#include "tst_screensupport.h"

#include "client/ReplyRecord.h"
#include "platform/UserMessages.h"
#include "window/Aboutdlg.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/PlanEditor.h"
#include "window/RawBytesDialog.h"
#include "window/ReplyMemo.h"
#include "window/Uoptions.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Dialogs on a small screen, as on a netbook or at twice the scale: each fits
// the available area with its frame, can be scrolled to its last control, and
// sits in the middle with its frame counted. The offscreen platform is given
// a screen of that size and draws a frame around its windows.
namespace {

constexpr int ScreenWidth = 360;
constexpr int ScreenHeight = 260;

bool frameWithin(const QWidget *window, const QRect &area)
{
    // frameGeometry counts the title bar and borders, which geometry leaves out. A frame that
    // touches the area's edge still counts as inside.
    return area.contains(window->frameGeometry());
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void centredPosition_data();
    void centredPosition();
    void dialogsFitAndAreCentred_data();
    void dialogsFitAndAreCentred();
    void fixedDialogScrollsToItsLastControl();

private:
    std::unique_ptr<QWidget> m_main;
};

void TestScreenFit::init()
{
    // Messages sent to the sink are dropped while a case runs; cleanup puts an empty sink back.
    UserMessages::setMessageSink([](const QString &) {});
    // Another window of the program, whose frame stands in for a new one's.
    m_main = std::make_unique<QWidget>();
    m_main->resize(100, 80);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestScreenFit::cleanup()
{
    m_main.reset();
    UserMessages::setMessageSink({});
}

void TestScreenFit::centredPosition_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    // (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
    QTest::newRow("even") << QRect(0, 0, 800, 600) << QSize(400, 300) << QPoint(200, 150);
    // 800 - 401 = 399 halves to 199, and 600 - 301 = 299 to 149.
    QTest::newRow("odd remainder truncated")
        << QRect(0, 0, 800, 600) << QSize(401, 301) << QPoint(199, 149);
    // The screen's own origin is added: 800 + 200 = 1000.
    QTest::newRow("second screen")
        << QRect(800, 0, 800, 600) << QSize(400, 300) << QPoint(1000, 150);
    // Both remainders are -101, and integer division gives -50 where rounding down would give -51.
    QTest::newRow("larger than the screen: negative, toward zero")
        << QRect(0, 0, 300, 200) << QSize(401, 301) << QPoint(-50, -50);
}

void TestScreenFit::centredPosition()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    // The leading :: is needed: inside this class the plain name finds the slot itself.
    QCOMPARE(::centredPosition(screen, outer), expected);
}

using DialogMaker = std::function<std::unique_ptr<QWidget>()>;
Q_DECLARE_METATYPE(DialogMaker)

void TestScreenFit::dialogsFitAndAreCentred_data()
{
    QTest::addColumn<DialogMaker>("make");
    QTest::newRow("Setup") << DialogMaker([] { return std::make_unique<TFOptions>(); });
    QTest::newRow("About") << DialogMaker([] {
        TAboutBoxDlg about;
        return std::unique_ptr<QWidget>(about.CreateBox().release());
    });
    QTest::newRow("message box") << DialogMaker([] {
        auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("tolvane"),
            QStringLiteral("Time out!"), QMessageBox::Ok);
        // Gives the box the size of its contents before the case fits it.
        box->adjustSize();
        return std::unique_ptr<QWidget>(box.release());
    });
    QTest::newRow("plan editor") << DialogMaker(
        [] { return std::make_unique<TPlanEditor>(QDir::tempPath(), [] { return uint16_t(0); }); });
    QTest::newRow("Raw Bytes") << DialogMaker([] {
        // Static because the dialog built from it outlives this lambda.
        static ReplyRecord record;
        record.start();
        record.append("Login: ann", 10);
        auto raw = std::make_unique<TRawBytesDialog>(record, nullptr);
        QFont large = raw->font();
        large.setPointSize(28);
        raw->list()->setFont(large);
        // Far beyond the 360 by 260 screen both ways, so fitting has to shrink it.
        raw->resize(2000, 420);
        return std::unique_ptr<QWidget>(raw.release());
    });
}

void TestScreenFit::dialogsFitAndAreCentred()
{
    QFETCH(DialogMaker, make);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without the configured screen the checks below would prove nothing.
    QCOMPARE(screen->availableGeometry().size(), QSize(ScreenWidth, ScreenHeight));
    std::unique_ptr<QWidget> dialog = make();
    FitOnScreen(dialog.get());
    CenterOnScreen(dialog.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QRect area = screen->availableGeometry();
    QTRY_VERIFY2(frameWithin(dialog.get(), area),
        qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                       .arg(dialog->frameGeometry().x())
                       .arg(dialog->frameGeometry().y())
                       .arg(dialog->frameGeometry().width())
                       .arg(dialog->frameGeometry().height())));
    // Shows that the platform really drew a frame; without one the checks above would pass without
    // testing it.
    QVERIFY(dialog->frameGeometry() != dialog->geometry());
    const QPoint centre = dialog->frameGeometry().center();
    // One pixel of slack allows for halves lost to integer division.
    QVERIFY2(qAbs(centre.x() - screen->geometry().center().x()) <= 1
            && qAbs(centre.y() - screen->geometry().center().y()) <= 1,
        qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
}

// Setup is laid out by hand at a fixed size larger than this screen: its
// controls scroll, and Ok can be brought into view.
void TestScreenFit::fixedDialogScrollsToItsLastControl()
{
    TFOptions options;
    FitOnScreen(&options);
    auto *area = options.findChild<QScrollArea *>();
    QVERIFY(area);
    QVERIFY(options.width() <= ScreenWidth && options.height() <= ScreenHeight);
    // The window shrinks but the page keeps its full size, which is what leaves something to
    // scroll.
    QCOMPARE(area->widget()->size(), QSize(TFOptions::ClientWidth, TFOptions::ClientHeight));
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    area->ensureWidgetVisible(options.BOk);
    // The button's corner is mapped through the scrolled page into the window's coordinates.
    const QRect ok(options.BOk->mapTo(&options, QPoint()), options.BOk->size());
    QVERIFY(options.rect().contains(ok));
    // Its controls keep their places on the page.
    QCOMPARE(options.BOk->geometry().topLeft(), QPoint(152, 256));
    // Opening it again leaves it as it is.
    FitOnScreen(&options);
    QCOMPARE(options.findChildren<QScrollArea *>().size(), 1);
}

int main(int argc, char **argv)
{
    return runOnScreenOf<TestScreenFit>(ScreenWidth, ScreenHeight, argc, argv);
}

#include "tst_screenfit.moc"
