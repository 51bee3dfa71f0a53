/*
 * Asks for confirmation while server slots are active, and releases the window's resources on
 * close.
 */
#include "window/Umain.h"

#include "core/ProgramState.h"
#include "platform/UserMessages.h"

bool TForm1::FormCloseQuery()
{
    const int count = CountActiveSlots();
    if (count <= 0)
        return true;
    const QString question = QStringLiteral(" There is ") + QString::number(count)
        + QStringLiteral(" active connections. Are you sure that you want to stop the server?");
    return UserMessages::ConfirmOkCancel(QStringLiteral("Warning"), question);
}

void TForm1::FormClose()
{
    if (m_closed)
        return;
    // Set before the teardown, so that a repeated call returns above and releases nothing twice.
    m_closed = true;
    SettingsFile.reset();
    FreeSockets();
    Program().LogFile.close();
}
