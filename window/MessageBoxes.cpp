#include "window/MessageBoxes.h"

#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The caption of every message: the program's file name without its directory.
// The name the user started (argv[0], which tolvane hands on when it starts the
// window part), not tolvane-window, the file that holds the window.
QString programFileName()
{
    const QString started = QFileInfo(QCoreApplication::arguments().value(0)).fileName();
    return started.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                             : started;
}

int runBox(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::NoIcon);
    box.adjustSize();
    FitOnScreen(&box);
    CenterOnScreen(&box);
    return box.exec();
}

// Messages that came while a box was on the screen. A box runs its own event
// loop, and the server goes on serving inside it: were each failing client to
// open a box inside the last one, a flood of them would nest loops until the
// stack ran out. So one box at a time; the others follow it in order, each text
// once.
constexpr qsizetype MaxWaitingMessages = 16;
bool g_boxOnScreen = false;
QStringList g_waitingMessages;

void showMessageBox(const QString &text)
{
    if (g_boxOnScreen) {
        if (!g_waitingMessages.contains(text) && g_waitingMessages.size() < MaxWaitingMessages)
            g_waitingMessages.append(text);
        return;
    }
    g_boxOnScreen = true;
    QString next = text;
    for (;;) {
        QMessageBox box(QMessageBox::NoIcon, programFileName(), next, QMessageBox::Ok);
        runBox(box);
        if (g_waitingMessages.isEmpty())
            break;
        next = g_waitingMessages.takeFirst();
    }
    g_boxOnScreen = false;
}

bool confirmOkCancel(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return runBox(box) == QMessageBox::Ok;
}

UserMessages::SaveChoice askSaveChanges(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (runBox(box)) {
    case QMessageBox::Save:
        return UserMessages::SaveChoice::Save;
    case QMessageBox::Discard:
        return UserMessages::SaveChoice::Discard;
    default:
        return UserMessages::SaveChoice::Cancel;
    }
}

} // namespace

void installMessageBoxSinks()
{
    UserMessages::setMessageSink(showMessageBox);
    UserMessages::setConfirmSink(confirmOkCancel);
    UserMessages::setSaveChoiceSink(askSaveChanges);
}
