#include "platform/SocketsMessages.h"

#include <QCoreApplication>

QEvent::Type SocketsMessageEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostMessage(TWindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    if (!window)
        return;
    QCoreApplication::postEvent(window, new SocketsMessageEvent(TMessage {msg, wParam, lParam, 0}));
}
