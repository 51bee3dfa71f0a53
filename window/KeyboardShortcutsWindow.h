#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QTableWidget;

// "Keyboard Shortcuts": every key and gesture of the main window, its reply
// area, Setup, Raw Bytes, the plan editor and Watched Plans, in a window of
// its own that F1 opens from the main window. It takes no input away from the main window.
class TKeyboardShortcuts : public QDialog
{
    Q_OBJECT

public:
    struct Shortcut
    {
        QString keys; // as the desktop writes them
        QString action;
        QKeySequence sequence; // empty for a gesture (Ctrl+click)
    };

    explicit TKeyboardShortcuts(QWidget *parent = nullptr);

    // Every row of the list, in order.
    static QList<Shortcut> shortcuts();
    QTableWidget *table() const { return m_table; }

    // Gives window the F1 key that opens the list (one list per window,
    // brought to the front when already open); returns that action.
    static QAction *installOn(QWidget *window);

private:
    QTableWidget *m_table = nullptr;
};
