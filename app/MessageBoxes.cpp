/*
 * Puts the texts and questions of UserMessages on the screen as Qt message boxes. Both kinds go
 * through runBox, which blocks until the user answers. runWindow installs the sinks after creating
 * its QApplication, which widgets need.
 */
#include "app/MessageBoxes.h"

#include "app/CenterOnScreen.h"
#include "platform/UserMessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The caption of every message: the program's file name without its directory.
QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int runBox(QMessageBox &box)
{
    // Qt would otherwise guess the format and could draw a text with tags as markup.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::NoIcon);
    box.adjustSize();
    CenterOnScreen(&box);
    return box.exec();
}

void showMessageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, programFileName(), text, QMessageBox::Ok);
    runBox(box);
}

bool confirmOkCancel(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape counts as Cancel and so gives false.
    return runBox(box) == QMessageBox::Ok;
}

} // namespace

void installMessageBoxSinks()
{
    UserMessages::setMessageSink(showMessageBox);
    UserMessages::setConfirmSink(confirmOkCancel);
}
