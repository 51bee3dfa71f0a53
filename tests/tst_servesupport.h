#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The directory of a test that starts tolvane --serve as a process: plans/
// with joe.pln, a settings file in the working directory (found first), and
// settings and data directories of its own, so that nothing of the user's or
// of another test is read.
class ServeRoot
{
public:
    ServeRoot()
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("plans")))
            return;
        QFile plan(filePath(QStringLiteral("plans/joe.pln")));
        m_valid = plan.open(QIODevice::WriteOnly) && plan.write("Joe is away.\r\n") == 14;
    }

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Serves plans/ on port (0: the settings name none).
    bool writeIni(uint16_t port) const
    {
        QFile ini(filePath(QStringLiteral("tolvane.ini")));
        const QByteArray text
            = "[parameters]\nserverpath=" + QFile::encodeName(filePath(QStringLiteral("plans")))
            + "\nfingerserver=0\nserverport=" + QByteArray::number(port) + '\n';
        return ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
    }

    // The environment and working directory that keep the program in here.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        return env;
    }
    void prepare(QProcess &process, const QProcessEnvironment &env) const
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path());
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
