#pragma once

#include "platform/SocketsMessages.h"

#include <QObject>

class TSockCtrl;

// A component's hidden notification window: it receives the posted messages
// and hands each to the component's WndProc, behind the exception guard.
class TSockWindow : public QObject
{
public:
    explicit TSockWindow(TSockCtrl *owner)
        : m_owner(owner)
    { }

    // Called by the owner's destruction. While a message is being handled
    // further up the stack, the window is only detached and freed later.
    void release();

protected:
    bool event(QEvent *event) override;

private:
    TSockCtrl *m_owner;
    int m_dispatching = 0;
};
