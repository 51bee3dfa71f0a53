#include "platform/AppTerminating.h"
#include "platform/UserMessages.h"
#include "sockets/SockCtrl.h"
#include "sockets/SockRegistry.h"
#include "sockets/SockTimerState.h"
#include "sockets/SockWindow.h"
#include "sockets/Socket.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace SockLayer {

bool Started = false;
int16_t InstanceCount = 0;
int16_t WaitDepth = 0;
std::deque<TDeferredEntry> DeferredQueue;
QTimer *TimeoutTicker = nullptr;
int16_t ArmedCount = 0;
TSockCtrl *ArmedChain = nullptr;

} // namespace SockLayer

namespace SockRegistry {

namespace {
std::vector<TSockCtrl *> &components()
{
    static std::vector<TSockCtrl *> list;
    return list;
}
} // namespace

void add(TSockCtrl *component)
{
    components().push_back(component);
}

void remove(TSockCtrl *component)
{
    auto &list = components();
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

TSockCtrl *any()
{
    return components().empty() ? nullptr : components().front();
}

} // namespace SockRegistry

namespace {

void cleanupAtExit()
{
    if (SockLayer::Started)
        CleanupWinSock();
}

} // namespace

void StartupWinSock()
{
    using namespace SockLayer;
    if (Started)
        return;
    WaitDepth = 0;
    DeferredQueue.clear();
    InstanceCount = 0;
    SocketsLib::WSAData description;
    const int result = SocketsLib::WSAStartup(0x0707, &description);
    if (result != 0)
        RaiseSockError(result, SockOp::StartingUp);
    Started = true;
    AppTerminating::watchApplication();
    static bool exitRoutineAdded = false;
    if (!exitRoutineAdded) {
        qAddPostRoutine(cleanupAtExit);
        exitRoutineAdded = true;
    }
}

void CleanupWinSock()
{
    using namespace SockLayer;
    SockTimerState::freeTicker();
    ArmedCount = 0;
    ArmedChain = nullptr;
    if (Started) {
        SocketsLib::WSACleanup();
        Started = false;
        DeferredQueue.clear();
    }
    WaitDepth = 0;
}

void TSockCtrl::postDrain()
{
    PostMessage(m_window, WM_DRAINQUEUE, 0, 0);
}

namespace {

void postDrainTo(const TLifeWatch &life, TSockCtrl *preferred)
{
    TSockCtrl *target = alive(life) ? preferred : SockRegistry::any();
    if (target)
        PostMessage(target->WindowHandle(), WM_DRAINQUEUE, 0, 0);
}

// At most one held-back report per handled message, oldest first. The next
// drain message is posted before the delivery, so a handler that throws does
// not leave the rest of the queue waiting for an unrelated message.
void queueStep(const TLifeWatch &life, TSockCtrl *self)
{
    using namespace SockLayer;
    if (WaitDepth != 0 || DeferredQueue.empty())
        return;
    TDeferredEntry entry = DeferredQueue.front();
    DeferredQueue.pop_front();
    if (!DeferredQueue.empty())
        postDrainTo(life, self);
    if (entry.Target)
        entry.Target->HandleSocketEvent(entry.Message);
}

} // namespace

void TSockCtrl::recordLookupReply(const TMessage &Message)
{
    const TLookupReply reply {
        TTaskHandle(Message.WParam), int16_t(HighWord(Message.LParam)), LowWord(Message.LParam)};
    m_lookupReply = reply;
    auto it = m_repliesByTask.find(reply.TaskHandle);
    if (it != m_repliesByTask.end())
        it->second = reply;
    // A wait that is about to sleep must look at its reply first: some event
    // dispatchers deliver posted messages and then sleep in the same pass.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void TSockCtrl::WndProc(TMessage &Message)
{
    // Once the program quits, only closed sockets are still released.
    if (AppTerminating::isTerminating() && Message.Msg != WM_SOCKETCLOSED)
        return;
    const TLifeWatch life = watch();
    try {
        switch (Message.Msg) {
        case WM_SOCKETEVENT:
            if (SockLayer::WaitDepth == 0 && SockLayer::DeferredQueue.empty())
                HandleSocketEvent(Message);
            else
                SockLayer::DeferredQueue.push_back(SockLayer::TDeferredEntry {Message, this});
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
    queueStep(life, this);
}
