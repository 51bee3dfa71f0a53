#include "window/FitOnScreen.h"

#include "window/CenterOnScreen.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

namespace {

const QString ScrolledPageName = QStringLiteral("FitOnScreenPage");

// The controls of a fixed-size window, placed by hand, go on one page of the
// same size inside a frameless scroll area that fills the window; they keep
// their places on the page.
void scrollControls(QWidget *window, const QSize &room)
{
    const QSize full = window->size();
    auto *area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("FitOnScreenArea"));
    area->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(ScrolledPageName);
    page->setFixedSize(full);
    const QList<QWidget *> controls
        = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control == area || control->isWindow())
            continue;
        const QRect place = control->geometry();
        const bool shown = !control->isHidden();
        control->setParent(page);
        control->setGeometry(place);
        control->setVisible(shown);
    }
    area->setWidget(page);
    window->setFixedSize(room.boundedTo(full));
    area->setGeometry(window->rect());
}

} // namespace

void FitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size().shrunkBy(estimatedFrameMargins(window));
    if (!room.isValid())
        return;
    const QSize size = window->size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return;
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    if (fixedSize && !window->layout()) {
        if (!window->findChild<QWidget *>(ScrolledPageName))
            scrollControls(window, room);
        return;
    }
    window->resize(size.boundedTo(room));
}
