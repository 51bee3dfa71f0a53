#pragma once

#include <QByteArray>
#include <QStringList>

// Chooses the platform plugin of Qt for the window before QApplication is made,
// since Qt ends the program with an abort (and a core file) when the plugin it
// tries cannot be loaded or cannot reach its display. A platform named by
// QT_QPA_PLATFORM or Qt's -platform option is honoured, if it can work here;
// otherwise Wayland is used where WAYLAND_DISPLAY names a compositor, with X11
// after it where DISPLAY names an X server.
class PlatformSelection
{
public:
    // Decides, and for Qt's sake sets QT_QPA_PLATFORM to the usable choices.
    PlatformSelection(int argc, char **argv);

    bool found() const { return m_found; }
    // On standard error: which plugins were tried and why none will do, and
    // what to use instead.
    void reportNothingUsable() const;
    // Once QApplication is made: the programs the window starts see the
    // environment it was given.
    void restoreEnvironment() const;

private:
    void tryPlatform(const QByteArray &entry, bool named);

    bool m_found = false;
    bool m_anyDisplay = false;
    QByteArray m_userSetting;
    bool m_userSettingWasSet = false;
    QList<QByteArray> m_usable;
    QStringList m_tried;
};
