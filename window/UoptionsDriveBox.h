#pragma once

#include <QComboBox>
#include <QStringList>

// The options dialog's drive box: one entry for each mounted file system,
// named by its mount point.
class TDriveComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TDriveComboBox(QWidget *parent = nullptr);

    // Reads the mounted file systems again; the drive shown stays when it is
    // still mounted, else the drive of the working directory is shown.
    void Refresh();
    // The mount point shown.
    QString Drive() const;
    // Shows the drive that holds path.
    void SetDriveOf(const QString &path);
    // The listed drive that holds path.
    QString DriveOf(const QString &path) const;

    // The mount points of the mounted file systems, "/" first.
    static QStringList mountPoints();
    // The mount point, out of mounts, that holds path: the longest one that
    // is path itself or one of its parent directories.
    static QString driveOf(const QString &path, const QStringList &mounts);

private:
    void setItems(const QStringList &mounts);
};
