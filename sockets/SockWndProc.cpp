/*
 * Handles the messages that reach a component's hidden window. Look-up replies are filed for
 * WaitForLookup, and socket events are handled at once or held back while a look-up waits.
 */
#include "platform/AppTerminating.h"
#include "platform/UserMessages.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockLayerState.h"
#include "sockets/Socket.h"

void TSockCtrl::recordLookupReply(const TMessage &Message)
{
    // An LParam of 0x2AF90010, for example, splits into error 0x2AF9 (11001) and low word 16.
    const TLookupReply reply {
        TTaskHandle(Message.WParam), int16_t(HighWord(Message.LParam)), LowWord(Message.LParam)};
    m_lookupReply = reply;
    auto it = m_repliesByTask.find(reply.TaskHandle);
    // A reply whose task has no waiting entry adds none, so the map does not grow with late
    // answers.
    if (it != m_repliesByTask.end())
        it->second = reply;
}

void TSockCtrl::WndProc(TMessage &Message)
{
    // Once the program quits, only closed sockets are still released.
    if (AppTerminating::isTerminating() && Message.Msg != WM_SOCKETCLOSED)
        return;
    // Taken first, because a handler run below may free this component and takeDue must be able to
    // tell.
    const TLifeWatch life = watch();
    try {
        switch (Message.Msg) {
        case WM_SOCKETEVENT:
            if (SockLayer::state().mustHoldBack())
                SockLayer::state().holdBack(Message, this);
            else
                HandleSocketEvent(Message);
            break;
        case WM_SOCKETCLOSED:
            SocketClosed(
                reinterpret_cast<TSocket *>(Message.LParam), TSocketHandle(Message.WParam));
            break;
        case WM_ASYNCDONE:
            AsyncRequestDone(Message);
            break;
        case WM_LOOKUPDONE:
            recordLookupReply(Message);
            break;
        case WM_DRAINQUEUE:
            // Nothing to do for the message itself: its arrival is what brings control to takeDue
            // below.
            break;
        default:
            Message.Result = 0;
            break;
        }
    } catch (const std::exception &error) {
        UserMessages::ShowException(error);
    } catch (...) {
        UserMessages::ShowMessage(QStringLiteral("Unknown exception"));
    }
    // At most one held-back report per handled message, oldest first; outside
    // the guard above.
    if (const auto entry = SockLayer::state().takeDue(life, this); entry && entry->Target)
        entry->Target->HandleSocketEvent(entry->Message);
}
