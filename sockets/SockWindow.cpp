/*
 * Passes posted sockets messages to the owning component until release detaches it.
 */
#include "sockets/SockWindow.h"

#include "platform/UserMessages.h"
#include "sockets/SockCtrl.h"

void TSockWindow::release()
{
    m_owner = nullptr;
    if (m_dispatching > 0)
        deleteLater();
    else
        delete this;
}

bool TSockWindow::event(QEvent *event)
{
    if (event->type() != SocketsMessageEvent::eventType())
        return QObject::event(event);
    TMessage message = static_cast<SocketsMessageEvent *>(event)->message();
    ++m_dispatching;
    UserMessages::guarded([&] {
        if (m_owner)
            m_owner->WndProc(message);
    });
    // The window still exists here even if the handler released it, because a count above zero
    // defers the deletion.
    --m_dispatching;
    return true;
}
