/*
 * Checks the arithmetic that places the main window's controls, first as a plain function and then
 * in a real window. computeMainLayout takes the outer size and the heights of a label and the
 * three combo boxes, and gives the places, or nothing when the window is too small. The numeric
 * tests use fixed control heights, so fonts and styles cannot change their results. The window
 * tests feed the heights of the live controls into the same function and compare the geometry the
 * window gave them.
 */
#include "window/MainLayout.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void guard_data();
    void guard();
    void growth();
    void windowPlacesItsControls();
    void windowControls();

private:
    // Fixes the label height at 16 and the three combo box heights at 24; only the outer size
    // varies between the numeric tests.
    static MainLayoutInput input(int width, int height)
    {
        return {int16_t(width), int16_t(height), 16, 24, 24, 24};
    }
};

// At 587 wide, three columns of 182 with gaps of 10 start at 10, 202 and 394, and four buttons of
// 134 start at 10, 154, 298 and 442. Both rows end at 576, as does the memo, which is 566 wide
// from 10.
void TestLayout::workedExample()
{
    const std::optional<MainLayout> layout = computeMainLayout(input(587, 348));
    QVERIFY(layout);
    QCOMPARE(layout->Label1, (ControlPlace {10, 0, 182, 16}));
    QCOMPARE(layout->Label2, (ControlPlace {202, 0, 182, 16}));
    QCOMPARE(layout->Label3, (ControlPlace {394, 0, 182, 16}));
    QCOMPARE(layout->CBHost, (ControlPlace {10, 16, 182, 24}));
    QCOMPARE(layout->CBUser, (ControlPlace {202, 16, 182, 24}));
    QCOMPARE(layout->CBMemo, (ControlPlace {394, 16, 182, 24}));
    QCOMPARE(layout->BExit, (ControlPlace {10, 289, 134, 22}));
    QCOMPARE(layout->BOptions, (ControlPlace {154, 289, 134, 22}));
    QCOMPARE(layout->BAbout, (ControlPlace {298, 289, 134, 22}));
    QCOMPARE(layout->BFinger, (ControlPlace {442, 289, 134, 22}));
    QCOMPARE(layout->EMemo, (ControlPlace {10, 62, 566, 216}));
}

void TestLayout::guard_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("placed");
    // The smallest size that is still laid out. The next two rows go one pixel below it, each in
    // one direction.
    QTest::newRow("30 high, 20 wide") << 20 << 30 << true;
    QTest::newRow("29 high") << 587 << 29 << false;
    QTest::newRow("19 wide") << 19 << 348 << false;
}

void TestLayout::guard()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, placed);
    const std::optional<MainLayout> layout = computeMainLayout(input(width, height));
    QCOMPARE(layout.has_value(), placed);
    if (placed) {
        // Widths may go negative and are not raised to zero. Three columns share the width less
        // four gaps of 10: (20 - 40) / 3 is -6 as the division cuts towards zero. Four buttons
        // give (20 - 50) / 4, or -7.
        QCOMPARE(layout->CBHost.width, int16_t(-6));
        QCOMPARE(layout->BExit.width, int16_t(-7));
        QCOMPARE(layout->BExit.height, int16_t(2));
    }
}

// Three more pixels give each of the three columns one: 547 / 3 is 182 and 550 / 3 is 183. Thirty
// more in height make the buttons 2 higher and 27 lower down, and the memo 24 higher.
void TestLayout::growth()
{
    const MainLayout base = *computeMainLayout(input(587, 348));
    const MainLayout wider = *computeMainLayout(input(590, 348));
    QCOMPARE(wider.CBUser.width, int16_t(base.CBUser.width + 1));
    const MainLayout taller = *computeMainLayout(input(587, 378));
    QCOMPARE(taller.BFinger.height, int16_t(base.BFinger.height + 2));
    QCOMPARE(taller.BFinger.top, int16_t(base.BFinger.top + 27));
    QCOMPARE(taller.EMemo.height, int16_t(base.EMemo.height + 24));
}

// The window is created 587 by 348 over its frame and lays out on that outer size.
void TestLayout::windowPlacesItsControls()
{
    TForm1 form;
    form.show();
    // The frame belongs to the window system, so its size can be relied on only once the window is
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry().size(), QSize(587, 348));
    // resize() counts without the frame, so growing the inner size by 3 and 30 brings the outer
    // one to 590 by 378.
    form.resize(form.size() + QSize(3, 30));
    const MainLayout expected = *computeMainLayout(
        {590, 378, int16_t(form.Label1->height()), int16_t(form.CBHost->height()),
            int16_t(form.CBUser->height()), int16_t(form.CBMemo->height())});
    auto rect = [](const ControlPlace &p) { return QRect(p.left, p.top, p.width, p.height); };
    QCOMPARE(form.Label3->geometry(), rect(expected.Label3));
    QCOMPARE(form.CBMemo->geometry(), rect(expected.CBMemo));
    QCOMPARE(form.BFinger->geometry(), rect(expected.BFinger));
    QCOMPARE(form.EMemo->geometry(), rect(expected.EMemo));

    const QRect before = form.EMemo->geometry();
    const int frameHeight = form.frameGeometry().height() - form.height();
    // Takes the frame off so that the outer height is 29, one below the limit. No layout is
    // computed then, and the memo keeps its place although the width changed too.
    form.resize(400, 29 - frameHeight);
    QCOMPARE(form.frameGeometry().height(), 29);
    QCOMPARE(form.EMemo->geometry(), before);
}

void TestLayout::windowControls()
{
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tolvane v. 1.2  1996"));
    QVERIFY(!form.windowIcon().isNull());
    // This window is not shown, so the size is compared without a frame.
    QCOMPARE(form.size(), QSize(587, 348));
    QVERIFY(form.BFinger->isDefault());
    const QList<std::pair<QPushButton *, QString>> buttons {{form.BExit, QStringLiteral("E&xit")},
        {form.BOptions, QStringLiteral("&Options")}, {form.BAbout, QStringLiteral("&About")},
        {form.BFinger, QStringLiteral("&Finger")}};
    for (const auto &[button, caption] : buttons)
        QCOMPARE(button->text(), caption);
    QCOMPARE(form.Label1->text(), QStringLiteral("Host:"));
    QCOMPARE(form.Label2->text(), QStringLiteral("User:"));
    QCOMPARE(form.Label3->text(), QStringLiteral("Memo:"));
    QVERIFY(form.CBHost->isEditable());
    QVERIFY(form.CBUser->isEditable());
    QVERIFY(!form.CBMemo->isEditable());
    // Works only while the object names equal the member names.
    QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("CBHost")), form.CBHost);
    QCOMPARE(form.findChild<QWidget *>(QStringLiteral("EMemo")), form.EMemo);

    const QList<QWidget *> order {form.CBHost, form.CBUser, form.CBMemo, form.EMemo, form.BExit,
        form.BOptions, form.BAbout, form.BFinger};
    QList<QWidget *> chain;
    // The focus chain is a ring that also holds inner widgets, such as the line edits of the combo
    // boxes. Those are passed over, and the walk ends once the eight controls have been met.
    for (QWidget *w = form.CBHost; chain.size() < order.size(); w = w->nextInFocusChain()) {
        if (order.contains(w) && !chain.contains(w))
            chain << w;
    }
    QCOMPARE(chain, order);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
