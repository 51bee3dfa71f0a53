/*
 * Keeps three combo boxes in which each item carries its exact bytes as item data beside the
 * decoded text on show. Lookups compare the bytes, and boxText turns what a box shows back into
 * bytes. The lists are filled by load, extended by record with the current query, and read by
 * takeMemoItem, which splits a chosen query into its two boxes.
 */
#include "window/QueryHistory.h"

#include "client/SplitUserHost.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "platform/AsciiCase.h"

#include <QComboBox>

namespace QueryHistory {

namespace {

ShortText memoText(const ShortText &user, const ShortText &host)
{
    return user + "@" + host;
}

} // namespace

bool sameText(const ShortText &a, const ShortText &b)
{
    return equalsIgnoringAsciiCase(a.bytes(), b.bytes());
}

ShortText itemBytes(const QComboBox *box, int index)
{
    return ShortText(box->itemData(index).toByteArray());
}

bool isPresent(const QComboBox *box, const ShortText &text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (sameText(itemBytes(box, i), text))
            return true;
    }
    return false;
}

void appendItem(QComboBox *box, const ShortText &text)
{
    box->addItem(text.toDisplayString(), text.bytes());
}

// The spelling already listed stays: with "Alice" present, "ALICE" is not added.
void appendIfAbsent(QComboBox *box, const ShortText &text)
{
    if (!isPresent(box, text))
        appendItem(box, text);
}

ShortText boxText(const QComboBox *box)
{
    const QString shown = box->currentText();
    const int index = box->currentIndex();
    // The current index can outlive an edit of the text, so it counts only while its item still
    // matches. It goes first because several items may show the same text.
    if (index >= 0 && box->itemText(index) == shown)
        return itemBytes(box, index);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == shown)
            return itemBytes(box, i);
    }
    return ShortText::fromString(shown);
}

void setBoxText(QComboBox *box, const ShortText &text)
{
    box->setEditText(text.toDisplayString());
}

void load(const TIniFile &file, QComboBox *hosts, QComboBox *users, QComboBox *memos)
{
    for (int i = 0; i < 10; ++i) {
        const QByteArray digit = QByteArray::number(i);
        const ShortText host
            = file.ReadString(Settings::Pointers, ("host" + digit).constData(), {});
        const ShortText user
            = file.ReadString(Settings::Pointers, ("user" + digit).constData(), {});
        appendItem(hosts, host);
        appendItem(users, user);
        appendItem(memos, memoText(user, host));
    }
    // Adding the first item to an empty box makes that item current, so the selection and text are
    // cleared after filling.
    hosts->setCurrentIndex(-1);
    users->setCurrentIndex(-1);
    hosts->setEditText(QString());
    users->setEditText(QString());
    memos->setCurrentIndex(-1);
}

void record(QComboBox *hosts, QComboBox *users, QComboBox *memos)
{
    const ShortText user = boxText(users);
    appendIfAbsent(users, user);
    const ShortText host = boxText(hosts);
    appendIfAbsent(hosts, host);
    appendIfAbsent(memos, memoText(user, host));
    memos->setCurrentIndex(-1);
}

void takeMemoItem(QComboBox *hosts, QComboBox *users, const QComboBox *memos, int index)
{
    const UserHost parts = SplitUserHost(itemBytes(memos, index));
    // With the part in the list, a later boxText can find its bytes by the shown text instead of
    // encoding that text anew.
    appendIfAbsent(users, parts.user);
    setBoxText(users, parts.user);
    appendIfAbsent(hosts, parts.host);
    setBoxText(hosts, parts.host);
}

} // namespace QueryHistory
