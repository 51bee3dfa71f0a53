#include "window/CenterOnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace {

QMargins frameOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // With the outer window starting at 100,100 and the client area at 104,130, the left margin is
    // 4 and the top one 30. Right and bottom are subtracted the other way round, so that these
    // margins come out positive too.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// A frame the window manager has added. While it adds one, Qt may report an
// outer rectangle that is not around the window yet (of no size, say): no
// side of a frame is negative.
bool hasFrame(const QMargins &margins)
{
    return !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0
        && margins.bottom() >= 0;
}

// Where the outer window goes, frame included; nothing without a screen.
std::optional<QPoint> centredOuterPosition(const QWidget *window, const QMargins &frame)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return centredPosition(screen->geometry(), window->size().grownBy(frame));
}

void placeWithFrame(QWidget *window, const QMargins &frame)
{
    // move() places the outer window, frame included.
    if (const std::optional<QPoint> position = centredOuterPosition(window, frame))
        window->move(*position);
}

const QString FrameWatchName = QStringLiteral("CenterOnScreenFrameWatch");

// Places its window again when the first frame the window manager gives it
// differs from the one it was centred with, then goes: a frame that changes
// later (a maximised window's) is no reason to move the window.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, const QMargins &assumed)
        : QObject(window)
        , m_window(window)
        , m_assumed(assumed)
    {
        setObjectName(FrameWatchName);
        window->installEventFilter(this);
    }

    void assume(const QMargins &frame) { m_assumed = frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void check()
    {
        if (!m_window->isVisible())
            return;
        const QMargins frame = frameOf(m_window);
        if (!hasFrame(frame))
            return;
        m_window->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
        // Also when the window manager mapped the window somewhere of its own
        // choosing (now and then on a window shown again soon after it was
        // hidden, with its corner where the pointer was).
        if (frame != m_assumed
            || centredOuterPosition(m_window, frame) != m_window->frameGeometry().topLeft()) {
            placeWithFrame(m_window, frame);
        }
    }

    QWidget *m_window;
    QMargins m_assumed;
};

} // namespace

QPoint centredPosition(const QRect &screen, const QSize &outer)
{
    // On a screen that starts at x = 1920 and is 1920 wide, an outer width of 800 gives 1920 + 560
    // = 2480.
    return QPoint(screen.x() + (screen.width() - outer.width()) / 2,
        screen.y() + (screen.height() - outer.height()) / 2);
}

QMargins estimatedFrameMargins(const QWidget *window)
{
    if (window->isVisible()) {
        const QMargins own = frameOf(window);
        if (hasFrame(own))
            return own;
    }
    QList<const QWidget *> others;
    if (window->parentWidget())
        others.append(window->parentWidget()->window());
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (const QWidget *other : topLevels)
        others.append(other);
    for (const QWidget *other : others) {
        if (other == window || !other->isVisible() || !other->isWindow())
            continue;
        const QMargins frame = frameOf(other);
        if (hasFrame(frame))
            return frame;
    }
    return QMargins();
}

void CenterOnScreen(QWidget *window)
{
    const QMargins frame = estimatedFrameMargins(window);
    placeWithFrame(window, frame);
    // A second call before the frame has come updates the waiting watch instead of adding another
    // with a different assumption. FrameWatch has no Q_OBJECT macro, so it is looked up as a plain
    // QObject and then cast.
    auto *watch = dynamic_cast<FrameWatch *>(
        window->findChild<QObject *>(FrameWatchName, Qt::FindDirectChildrenOnly));
    if (watch)
        watch->assume(frame);
    else
        new FrameWatch(window, frame);
}
