/*
 * Lists the bytes of a reply in hexadecimal, following the reply while it still arrives. The model
 * keeps a row count and no bytes: the view asks for the rows it needs, and each is read from the
 * record and formatted at that moment. The record's two signals, for growth and for a restart,
 * drive the model's rows and the dialog's summary separately. Copying goes back through the model
 * for the text of the selected rows.
 */
#include "window/RawBytesDialog.h"

#include "client/ReplyRecord.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

RawBytesModel::RawBytesModel(const ReplyRecord &record, QObject *parent)
    : QAbstractListModel(parent)
    , m_record(&record)
    , m_rows(rowsFor(record.size()))
{
    // The count taken above covers the bytes already in the record; from here on these signals
    // keep it in step.
    connect(&record, &ReplyRecord::grew, this, &RawBytesModel::appendRows);
    connect(&record, &ReplyRecord::restarted, this, &RawBytesModel::clearRows);
}

int RawBytesModel::rowsFor(qint64 size)
{
    // Rounds up, so a partly filled row counts: 0 bytes give 0 rows, 16 give 1, and 17 give (17 +
    // 15) / 16 = 2.
    const qint64 rows = (size + BytesPerRow - 1) / BytesPerRow;
    // Qt numbers rows with int, so a larger count is cut to the highest int.
    return int(qMin<qint64>(rows, std::numeric_limits<int>::max()));
}

int RawBytesModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children: only the invalid root index has rows under it.
    return parent.isValid() ? 0 : m_rows;
}

QVariant RawBytesModel::data(const QModelIndex &index, int role) const
{
    // m_record becomes null if the record is destroyed before the model.
    if (role != Qt::DisplayRole || !m_record || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    // Widened before multiplying: row 200,000,000 starts at byte 3,200,000,000, which an int
    // cannot hold.
    const qint64 offset = qint64(index.row()) * BytesPerRow;
    return formatRow(offset, m_record->read(offset, BytesPerRow));
}

// Bytes 0x41 0x0A at offset 32 give "00000020  41 0a", then padding, then "|A.|". Offsets needing
// more than eight digits make the row wider; they are not cut.
QString RawBytesModel::formatRow(qint64 offset, const QByteArray &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString row = QStringLiteral("%1 ").arg(offset, 8, 16, QLatin1Char('0'));
    QString text;
    for (int i = 0; i < BytesPerRow; ++i) {
        if (i == BytesPerRow / 2)
            row += u' ';
        // A missing byte takes the same three columns as a present one, so the text column of a
        // short last row lines up with the others.
        if (i >= bytes.size()) {
            row += QStringLiteral("   ");
            continue;
        }
        // Where char is signed, a byte from 0x80 up would otherwise be negative and index outside
        // digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        row += u' ';
        row += QLatin1Char(digits[b >> 4]);
        row += QLatin1Char(digits[b & 0xF]);
        text += b >= 0x20 && b < 0x7F ? QLatin1Char(char(b)) : QLatin1Char('.');
    }
    return row + QStringLiteral("  |") + text + u'|';
}

// Growth from 20 to 40 bytes redraws row 1, which held 4 bytes, and inserts row 2. Growth from 20
// to 30 redraws row 1 and inserts nothing.
void RawBytesModel::appendRows(qint64 oldSize)
{
    if (!m_record)
        return;
    const int oldRows = rowsFor(oldSize);
    const int rows = rowsFor(m_record->size());
    // The last row of before may have been partly filled.
    if (oldRows > 0 && oldSize % BytesPerRow != 0)
        emit dataChanged(index(oldRows - 1), index(oldRows - 1));
    if (rows > m_rows) {
        // The view must hear of the new rows before rowCount reports them, so m_rows changes
        // between the two calls.
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void RawBytesModel::clearRows()
{
    beginResetModel();
    m_rows = 0;
    endResetModel();
}

TRawBytesDialog::TRawBytesDialog(const ReplyRecord &record, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
{
    setObjectName(QStringLiteral("RawBytes"));
    setWindowTitle(tr("Raw Bytes"));
    m_model = new RawBytesModel(record, this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setAccessibleName(tr("Received bytes"));
    // Lets the view measure one row for all; otherwise it would have to fetch and format every row
    // of a long reply to lay out the list.
    m_list->setUniformItemSizes(true);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Selected rows copy as the text they show.
    auto *copy = new QAction(tr("&Copy"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(copy);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, &TRawBytesDialog::copyRows);
    m_summary = new QLabel(this);
    // The summary can contain a failure's text, which must not be read as markup.
    m_summary->setTextFormat(Qt::PlainText);
    // A failure's text may be long: it must not make the window wider than the screen.
    m_summary->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    // Measured on a full row in the list's own font, so the font has to be set before this.
    const int rowWidth = m_list->fontMetrics().horizontalAdvance(
        RawBytesModel::formatRow(0, QByteArray(RawBytesModel::BytesPerRow, 'x')));
    resize(rowWidth + 60, 420);
    buttons->button(QDialogButtonBox::Close)->setFocus();

    connect(&record, &ReplyRecord::grew, this, &TRawBytesDialog::updateSummary);
    connect(&record, &ReplyRecord::restarted, this, &TRawBytesDialog::updateSummary);
    updateSummary();
}

QString TRawBytesDialog::selectedText() const
{
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // The selection comes in the order it was made; indexes of one list sort by row.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const QModelIndex &row : rows)
        text += row.data().toString() + u'\n';
    return text;
}

void TRawBytesDialog::copyRows()
{
    QGuiApplication::clipboard()->setText(selectedText());
}

QString TRawBytesDialog::summary() const
{
    return m_summary->text();
}

void TRawBytesDialog::updateSummary()
{
    const qint64 size = m_record.size();
    QString text = size == 1 ? tr("1 byte received") : tr("%1 bytes received").arg(size);
    if (m_record.incomplete())
        text += tr(" (the rest could not be kept: %1)").arg(m_record.failure());
    m_summary->setText(text);
}
