/*
 * Lists the mount points as plain text entries and finds which of them holds a given path. The
 * entries themselves are the stored state: DriveOf reads them back and passes them to driveOf.
 */
#include "window/UoptionsDriveBox.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

TDriveComboBox::TDriveComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(16);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setItems(mountPoints());
    // The entries must be in place first, since the drive is sought among them.
    SetDriveOf(QDir::currentPath());
}

QStringList TDriveComboBox::mountPoints()
{
    QStringList mounts;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady())
            mounts.append(QDir::cleanPath(volume.rootPath()));
    }
    // Sorted because unique drops only neighbouring duplicates.
    std::sort(mounts.begin(), mounts.end());
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    // "/" heads the list even where no volume reports it.
    mounts.removeAll(QStringLiteral("/"));
    mounts.prepend(QStringLiteral("/"));
    return mounts;
}

QString TDriveComboBox::driveOf(const QString &path, const QStringList &mounts)
{
    const QString clean = QDir::cleanPath(path);
    QString best = QStringLiteral("/");
    for (const QString &mount : mounts) {
        // The added slash keeps whole names apart: "/home" holds "/home/ann" but not "/homework",
        // which falls to "/". With "/home/data" also mounted, "/home/data/x" goes to that longer
        // match.
        const bool holds
            = clean == mount || mount == QStringLiteral("/") || clean.startsWith(mount + u'/');
        if (holds && mount.size() > best.size())
            best = mount;
    }
    return best;
}

QString TDriveComboBox::Drive() const
{
    return currentIndex() >= 0 ? currentText() : QStringLiteral("/");
}

QString TDriveComboBox::DriveOf(const QString &path) const
{
    QStringList mounts;
    for (int i = 0; i < count(); ++i)
        mounts.append(itemText(i));
    return driveOf(path, mounts);
}

void TDriveComboBox::SetDriveOf(const QString &path)
{
    setCurrentIndex(findText(DriveOf(path)));
}

void TDriveComboBox::Refresh()
{
    // Read before setItems clears the entries.
    const QString shown = Drive();
    const QStringList mounts = mountPoints();
    setItems(mounts);
    const int index = findText(shown);
    if (index >= 0)
        setCurrentIndex(index);
    else
        SetDriveOf(QDir::currentPath());
}

void TDriveComboBox::setItems(const QStringList &mounts)
{
    // Clearing and refilling move the current index; listeners are not told of these passing
    // states.
    const QSignalBlocker quiet(this);
    clear();
    addItems(mounts);
}
