#include "platform/AppTerminating.h"

#include <QCoreApplication>
#include <QPointer>

namespace AppTerminating {

namespace {

bool g_terminating = false;

// QCoreApplication::quit() sends a Quit event to the application object on the
// UI thread; seeing it here sets the flag before any nested loop returns.
class QuitWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            g_terminating = true;
        return false;
    }
};

QPointer<QuitWatcher> &watcher()
{
    static QPointer<QuitWatcher> instance;
    return instance;
}

} // namespace

bool isTerminating()
{
    return g_terminating;
}

void setTerminating(bool terminating)
{
    g_terminating = terminating;
}

void watchApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || watcher())
        return;
    auto *filter = new QuitWatcher(app);
    app->installEventFilter(filter);
    QObject::connect(app, &QCoreApplication::aboutToQuit, filter, [] { g_terminating = true; });
    watcher() = filter;
}

} // namespace AppTerminating
