#include "platform/SocketsMessages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <deque>

QEvent::Type SocketsMessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace {

struct Waiting
{
    QPointer<QObject> window;
    TMessage message;
};

std::deque<Waiting> &waiting()
{
    static std::deque<Waiting> queue;
    return queue;
}

// Starts the timer that delivers what waits once the event loop comes round.
// A zero-time timer costs the loop no system call, where a posted event
// would write to its wake-up descriptor.
void scheduleDelivery()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(0);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [] { DeliverPostedMessages(); });
    }
    if (!timer->isActive())
        timer->start();
}

} // namespace

void PostMessage(TWindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (!window)
        return;
    waiting().push_back(Waiting {window, TMessage {msg, wParam, lParam, 0}});
    scheduleDelivery();
}

void DeliverPostedMessages()
{
    auto &queue = waiting();
    while (!queue.empty()) {
        const Waiting next = queue.front();
        queue.pop_front();
        if (!queue.empty())
            scheduleDelivery();
        if (!next.window)
            continue;
        SocketsMessageEvent event(next.message);
        QCoreApplication::sendEvent(next.window, &event);
    }
}
