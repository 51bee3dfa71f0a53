/*
 * Shows a directory as a list made of its path and its subdirectories, and lets the user walk
 * through it. Each row carries its full path and depth as item data; the delegate turns the depth
 * into an indent. A double-click or Enter passes the row's path to OpenDirectory, and SetDirectory
 * checks it, rebuilds the rows and emits directoryChanged.
 */
#include "window/UoptionsDirectoryList.h"

#include "platform/ShortText.h"
#include "platform/UserMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Indents each entry by its depth, as a tree of the path would.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Indent = 10;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        // Ten pixels for each level: an entry at depth 3 starts 30 pixels further right.
        indented.rect.setLeft(
            option.rect.left() + Indent * index.data(TDirectoryListBox::DepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        // The width makes room for the shift that paint applies.
        return {natural.width() + Indent * index.data(TDirectoryListBox::DepthRole).toInt(),
            TDirectoryListBox::ItemHeight};
    }
};

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget *parent)
    : QListWidget(parent)
{
    // A view does not own its delegate, so the list is made its parent.
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(ItemHeight - 2, ItemHeight - 2));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The path is copied out of the item first, because opening the directory clears the list
        // and deletes the item.
        UserMessages::guarded([&] { OpenDirectory(item->data(PathRole).toString()); });
    });
}

// Relative paths are taken from the working directory, and "." and ".." are resolved as text:
// "/srv/plans/../users" becomes "/srv/users". Symbolic links stay as written.
QString TDirectoryListBox::fullPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// For a directory, execute permission is the right to enter it. Read permission is not asked for.
bool TDirectoryListBox::canEnter(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isExecutable();
}

bool TDirectoryListBox::SetDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString full = fullPath(path);
    // The limit counts encoded bytes, not characters, so a name with accented letters can take
    // more than its length suggests.
    if (QFile::encodeName(full).size() > ShortText::MaxLength || !canEnter(full))
        return false;
    // Reached once every check has passed, so a refusal leaves the old directory and rows in
    // place. The signal comes last, when the list already matches the new path.
    m_directory = full;
    fill();
    emit directoryChanged(m_directory);
    return true;
}

bool TDirectoryListBox::OpenDirectory(const QString &path)
{
    if (SetDirectory(path))
        return true;
    UserMessages::ShowMessage(tr("Unable to open directory %1").arg(path));
    return false;
}

// For "/srv/plans" the rows are "/" at depth 0, "srv" at 1 and "plans" at 2, with its
// subdirectories at 3. For "/" there are no parts, and the subdirectories sit at depth 1.
void TDirectoryListBox::fill()
{
    clear();
    const QStringList parts = m_directory.split(u'/', Qt::SkipEmptyParts);
    addEntry(QStringLiteral("/"), QStringLiteral("/"), 0, true);
    QString path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        addEntry(parts[i], path, int(i + 1), true);
    }
    // The last row is the current directory itself only until the subdirectories are added.
    setCurrentRow(count() - 1);

    // Hidden directories stay out of the list, as file managers keep them.
    const QFileInfoList subdirectories = QDir(m_directory)
                                             .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                 QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    const int depth = int(parts.size()) + 1;
    for (const QFileInfo &subdirectory : subdirectories)
        addEntry(subdirectory.fileName(), fullPath(subdirectory.filePath()), depth, false);
    scrollToItem(currentItem(), QAbstractItemView::PositionAtCenter);
}

void TDirectoryListBox::addEntry(const QString &name, const QString &path, int depth, bool open)
{
    // Constructed with the list as parent, the item is appended to it and owned by it; clear()
    // deletes it.
    auto *item = new QListWidgetItem(
        style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon), name,
        this);
    item->setData(PathRole, path);
    item->setData(DepthRole, depth);
}

// Enter opens the entry and stops there: it must not also press the dialog's
// default button.
void TDirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main Enter key and the keypad's as different keys.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentItem()) {
        QListWidgetItem *item = currentItem();
        UserMessages::guarded([&] { OpenDirectory(item->data(PathRole).toString()); });
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
