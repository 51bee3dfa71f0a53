/*
 * Runs a replaceable chooser function and stores its font only when one was confirmed, so a
 * cancelled choice leaves Font as it was.
 */
#include "window/UoptionsFontDialog.h"

#include <QFontDialog>

TFontDialog::TFontDialog(QObject *parent)
    : QObject(parent)
    , m_chooser(&TFontDialog::askWithFontDialog)
{ }

std::optional<QFont> TFontDialog::askWithFontDialog(const QFont &start, QWidget *parent)
{
    bool confirmed = false;
    const QFont chosen = QFontDialog::getFont(&confirmed, start, parent);
    if (!confirmed)
        return std::nullopt;
    return chosen;
}

bool TFontDialog::Execute(QWidget *parent)
{
    const std::optional<QFont> chosen = m_chooser(Font, parent);
    if (!chosen)
        return false;
    Font = *chosen;
    return true;
}

TFontDialog::Chooser TFontDialog::setChooser(Chooser chooser)
{
    Chooser previous = std::move(m_chooser);
    // An empty chooser brings Qt's dialog back, so Execute has a function to call.
    m_chooser = chooser ? std::move(chooser) : Chooser(&TFontDialog::askWithFontDialog);
    return previous;
}
