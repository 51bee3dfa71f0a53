#pragma once

#include "core/ProgramState.h"
#include "tst_savedenvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A window case run as a fresh user: a temporary root that is the working
// directory, with the settings, system settings and data directories inside
// it (usePrivateUserDirectories), where the case writes the settings file the
// window finds first. When it goes, the log the case's window opened is
// closed, the environment and the working directory are put back, and the
// root is removed, in that order.
class FreshUser
{
public:
    FreshUser() { usePrivateUserDirectories(m_root); }
    ~FreshUser() { Program().LogFile.close(); }
    FreshUser(const FreshUser &) = delete;
    FreshUser &operator=(const FreshUser &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString path() const { return m_root.path(); }
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    QString settingsPath() const { return filePath(QStringLiteral("tolvane.ini")); }
    // tolvane.ini in the working directory, with exactly content.
    bool writeSettings(const QByteArray &content) const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

private:
    QTemporaryDir m_root;
    SavedEnvironment m_environment {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"};
};
