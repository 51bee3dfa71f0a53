#include "window/FitOnScreen.h"

#include "window/CenterOnScreen.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString ScrolledPageName = QStringLiteral("FitOnScreenPage");

bool fits(const QSize &size, const QSize &room)
{
    return size.width() <= room.width() && size.height() <= room.height();
}

QScrollArea *makeArea(QWidget *window, QWidget *page)
{
    page->setObjectName(ScrolledPageName);
    auto *area = new QScrollArea(window);
    area->setObjectName(QStringLiteral("FitOnScreenArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    return area;
}

// The controls of a fixed-size window, placed by hand, go on one page of the
// same size inside a frameless scroll area that fills the window; they keep
// their places on the page.
void scrollPlacedControls(QWidget *window, const QSize &room)
{
    const QSize full = window->size();
    auto *page = new QWidget;
    page->setFixedSize(full);
    const QList<QWidget *> controls
        = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        const QRect place = control->geometry();
        const bool shown = !control->isHidden();
        control->setParent(page);
        control->setGeometry(place);
        control->setVisible(shown);
    }
    QScrollArea *area = makeArea(window, page);
    window->setFixedSize(room.boundedTo(full));
    area->setGeometry(window->rect());
}

// A window whose layout needs more than the room: the layout, with its
// controls, moves onto a page that the scroll area gives at least that size.
void scrollLayout(QWidget *window, const QSize &room)
{
    const QSize wanted = window->size();
    auto *page = new QWidget;
    page->setLayout(window->layout());
    QScrollArea *area = makeArea(window, page);
    area->setWidgetResizable(true);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    window->setMinimumSize(0, 0);
    window->resize(wanted.boundedTo(room));
}

} // namespace

void FitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize room = screen->availableGeometry().size().shrunkBy(estimatedFrameMargins(window));
    if (!room.isValid() || fits(window->size(), room)
        || window->findChild<QWidget *>(ScrolledPageName))
        return;
    if (!window->layout()) {
        if (window->minimumSize() == window->maximumSize())
            scrollPlacedControls(window, room);
        else
            window->resize(window->size().boundedTo(room));
        return;
    }
    const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (fits(needed, room))
        window->resize(window->size().boundedTo(room));
    else
        scrollLayout(window, room);
}
