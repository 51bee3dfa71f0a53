#pragma once

#include <QListWidget>
#include <QString>

// The options dialog's directory list: the current directory's path from "/",
// one entry for each directory on the way, then the current directory's
// subdirectories. Opening an entry (double-click or Enter) makes it the current
// directory. The list never changes the program's working directory.
class TDirectoryListBox : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 16;
    // Each entry's full path, and its depth below "/" for the indent.
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int DepthRole = Qt::UserRole + 1;

    explicit TDirectoryListBox(QWidget *parent = nullptr);

    const QString &Directory() const { return m_directory; }
    // False, with nothing changed, when path is no directory that can be
    // entered or its full path would not fit a short text.
    bool SetDirectory(const QString &path);
    // The same, but tells the user when the directory cannot be opened.
    bool OpenDirectory(const QString &path);

    // The full path that the list would take for path.
    static QString fullPath(const QString &path);
    static bool canEnter(const QString &path);

signals:
    void directoryChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();
    void addEntry(const QString &name, const QString &path, int depth, bool open);

    QString m_directory;
};
