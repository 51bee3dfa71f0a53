#pragma once

#include "platform/ShortText.h"

class QComboBox;
class TIniFile;

// The three history lists of the main window: host names, user names and
// whole queries "user@host". They are seeded from the settings file at start,
// grow with each query and are never written back. Each item keeps its bytes
// (item data); the box shows them decoded.
namespace QueryHistory {

// Equal when the ASCII letters a to z are compared without regard to case;
// every other byte must match exactly.
bool sameText(const ShortText &a, const ShortText &b);
bool isPresent(const QComboBox *box, const ShortText &text);
void appendItem(QComboBox *box, const ShortText &text);
void appendIfAbsent(QComboBox *box, const ShortText &text);

// The box's current text as bytes: those of the item it shows, else its
// text as UTF-8.
ShortText boxText(const QComboBox *box);
void setBoxText(QComboBox *box, const ShortText &text);
ShortText itemBytes(const QComboBox *box, int index);

// The ten pairs host0/user0 ... host9/user9 of section "pointers", each giving
// one item in each list, missing keys as empty texts.
void load(const TIniFile &file, QComboBox *hosts, QComboBox *users, QComboBox *memos);
// Adds the current user, host and user@host to their lists when absent, and
// leaves the memo box showing no item.
void record(QComboBox *hosts, QComboBox *users, QComboBox *memos);
// The user picked memo item index: its parts go to the user and host boxes.
void takeMemoItem(QComboBox *hosts, QComboBox *users, const QComboBox *memos, int index);

} // namespace QueryHistory
