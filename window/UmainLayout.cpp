/*
 * Places the main window's controls by hand: the outer window size and the present heights of
 * Label1 and the three boxes go into computeMainLayout, and the places it returns are applied.
 */
#include "window/Umain.h"

#include "window/MainLayout.h"
#include "window/ReplyMemo.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

void place(QWidget *control, const ControlPlace &at)
{
    // Qt shows a negative size as an empty control.
    control->setGeometry(at.left, at.top, at.width, at.height);
}

int16_t size16(int pixels)
{
    // Caps the upper end only: 40000 becomes 32767 rather than wrapping to a negative number.
    return int16_t(qMin(pixels, 32767));
}

} // namespace

void TForm1::FormResize()
{
    const QRect outer = frameGeometry();
    MainLayoutInput input;
    input.windowWidth = size16(outer.width());
    input.windowHeight = size16(outer.height());
    input.labelHeight = size16(Label1->height());
    input.hostHeight = size16(CBHost->height());
    input.userHeight = size16(CBUser->height());
    input.memoHeight = size16(CBMemo->height());
    const std::optional<MainLayout> layout = computeMainLayout(input);
    // With no layout for this size, the controls keep the geometry they had.
    if (!layout)
        return;
    place(Label1, layout->Label1);
    place(Label2, layout->Label2);
    place(Label3, layout->Label3);
    place(CBHost, layout->CBHost);
    place(CBUser, layout->CBUser);
    place(CBMemo, layout->CBMemo);
    place(BExit, layout->BExit);
    place(BOptions, layout->BOptions);
    place(BAbout, layout->BAbout);
    place(BFinger, layout->BFinger);
    place(EMemo, layout->EMemo);
}
