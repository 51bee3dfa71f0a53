#pragma once

#include <QString>

#include <sys/types.h>

// The rules for the watch list's file before SQLite opens it by its path.
// Its rows say which hosts the checks connect to and what they send, so a
// list that someone else owns or can change is never taken (the settings
// file's rule, judged on the descriptor), and neither is one reached through
// a symbolic link or in a folder that someone else can write (where a link
// could be planted between this check and SQLite's open). A new list and
// its folder are made for the user alone. Every refusal is a WatchStoreError
// that names the file and says why; nothing refused is changed.
namespace WatchListFile {

// What the checks saw, to compare after the open.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
};

// False (and nothing made) when there is no file and create is false.
bool prepare(const QString &path, bool create, Identity &identity);

// After SQLite has opened it: the path names the file that was judged.
void checkUnchanged(const QString &path, const Identity &identity);

} // namespace WatchListFile
