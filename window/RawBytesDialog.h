#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>

class QLabel;
class QListView;
class ReplyRecord;

// The received bytes of a reply as rows of sixteen: offset, the bytes in
// hexadecimal, and the printable ones as text ("." for the others). Rows are
// made when shown, so a long reply costs no memory here. It follows the
// record: bytes that still arrive are added, a new query empties it.
class RawBytesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int BytesPerRow = 16;

    explicit RawBytesModel(const ReplyRecord &record, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // One row: offset (eight hexadecimal digits), the bytes, the printable text.
    static QString formatRow(qint64 offset, const QByteArray &bytes);

private:
    static int rowsFor(qint64 size);
    void appendRows(qint64 oldSize);
    void clearRows();

    QPointer<const ReplyRecord> m_record;
    int m_rows = 0;
};

// The window of Show Raw Bytes: the model above in a fixed-pitch list whose
// selected rows Ctrl+C copies, a line that counts the bytes, and Close.
class TRawBytesDialog : public QDialog
{
    Q_OBJECT

public:
    TRawBytesDialog(const ReplyRecord &record, QWidget *parent);

    QListView *list() const { return m_list; }
    QString summary() const;
    // The selected rows, one per line, in order.
    QString selectedText() const;

private:
    void copyRows();
    void updateSummary();

    const ReplyRecord &m_record;
    RawBytesModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_summary = nullptr;
};
