// The layer's posted messages: delivered in the order of posting, also those a
// handler posts while others wait, and inside an event loop that a handler
// runs of its own (as a look-up wait or a message box does), where the loop
// sleeps until the next event.
#include "platform/SocketsMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A notification window that records the message numbers it receives and may
// run a handler for each.
class RecordingWindow : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != SocketsMessageEvent::eventType())
            return QObject::event(event);
        const TMessage &message = static_cast<SocketsMessageEvent *>(event)->message();
        received << int(message.Msg);
        if (onMessage)
            onMessage(message);
        return true;
    }

    QList<int> received;
    std::function<void(const TMessage &)> onMessage;
};

} // namespace

class TestPostedMessages : public QObject
{
    Q_OBJECT

private slots:
    void deliveredInPostingOrder();
    void handlerLoopSleepingUntilNextEventGetsLaterMessages();
    void windowGoneBeforeDeliveryGetsNothing();
};

void TestPostedMessages::deliveredInPostingOrder()
{
    RecordingWindow window;
    window.onMessage = [&](const TMessage &message) {
        // Posted while 2 waits: comes after it.
        if (message.Msg == 1)
            PostMessage(&window, 3, 0, 0);
    };
    PostMessage(&window, 1, 0, 0);
    PostMessage(&window, 2, 0, 0);
    QTRY_COMPARE(window.received, (QList<int> {1, 2, 3}));
    QTest::qWait(50);
    QCOMPARE(window.received, (QList<int> {1, 2, 3}));
}

void TestPostedMessages::handlerLoopSleepingUntilNextEventGetsLaterMessages()
{
    RecordingWindow window;
    bool gotSecondInside = false;
    window.onMessage = [&](const TMessage &message) {
        if (message.Msg != 1)
            return;
        // A backstop, so that a lost delivery fails the test instead of hanging it.
        QTimer backstop;
        backstop.start(3000);
        QElapsedTimer clock;
        clock.start();
        while (!window.received.contains(2) && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        gotSecondInside = window.received.contains(2);
    };
    PostMessage(&window, 1, 0, 0);
    PostMessage(&window, 2, 0, 0);
    QTRY_COMPARE(window.received.size(), 2);
    QVERIFY(gotSecondInside);
    QCOMPARE(window.received, (QList<int> {1, 2}));
}

void TestPostedMessages::windowGoneBeforeDeliveryGetsNothing()
{
    auto gone = std::make_unique<RecordingWindow>();
    RecordingWindow stays;
    PostMessage(gone.get(), 1, 0, 0);
    PostMessage(&stays, 2, 0, 0);
    gone.reset();
    QTRY_COMPARE(stays.received, (QList<int> {2}));
}

QTEST_GUILESS_MAIN(TestPostedMessages)
#include "tst_postedmessages.moc"
