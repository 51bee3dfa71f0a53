/*
 * Sets tab stops in pixels measured from the edit's font, and measures again through an event
 * filter when that font changes.
 */
#include "window/TabStops.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>

namespace {

class TabStopKeeper : public QObject
{
public:
    explicit TabStopKeeper(QPlainTextEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && event->type() == QEvent::FontChange)
            setEightColumnTabStops(m_edit);
        // False lets the edit handle the event itself too.
        return false;
    }

private:
    QPlainTextEdit *m_edit;
};

} // namespace

void setEightColumnTabStops(QPlainTextEdit *edit)
{
    // Spaces 7.5 pixels wide give stops 60 pixels apart.
    edit->setTabStopDistance(
        QFontMetricsF(edit->font()).horizontalAdvance(QString(TabStopCharacters, u' ')));
}

void keepEightColumnTabStops(QPlainTextEdit *edit)
{
    setEightColumnTabStops(edit);
    // The edit is the keeper's parent and frees it.
    new TabStopKeeper(edit);
}
