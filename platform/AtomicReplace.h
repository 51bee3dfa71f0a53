#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>

// Replacing a file's whole content so that an interrupted write leaves either
// the old or the new file, never a mix: the settings file's save and the plan
// editor's both go this way.

// Whether the file at path (info: its stat) may be replaced. A read-only
// file, or a file in a read-only directory (where the new file would be
// made), is refused even for root, who could otherwise write it: the write
// bits are the user's statement that the file is not to change.
bool mayReplaceFile(const QByteArray &path, const struct stat &info);

// Replaces path by a file holding content: a temporary file in the same
// directory with the old file's mode and owner (the owner only where the
// user may give a file away), synced to disk, then renamed over path, and the
// directory synced. The rename replaces the name itself: a symbolic link
// there is replaced, never written through. False, with errno set, when any
// step fails; the old file is then as it was and no temporary file is left.
bool replaceFileAtomically(const QByteArray &path, const struct stat &info, QByteArrayView content);
