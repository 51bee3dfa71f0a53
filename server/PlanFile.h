#pragma once

#include "platform/ShortText.h"

class DirectoryHandle;

#include <QtGlobal>

#include <sys/types.h>

// A plan file opened for reading. Only regular files are plan files: a
// directory, a pipe or a device of the requested name is treated as missing,
// so that opening it can neither block the server nor send something that is
// not a plan. A symbolic link is followed only to a regular file (not to a
// further link) that belongs to the link's own owner, so whoever makes a link
// publishes only their own file, however the names are swapped meanwhile; a
// link on the link's way is taken only when the same owner or root made it. A
// file owned by root is served only when it sits in the directory
// itself with no second name, and the directory belongs to root.
class PlanFile
{
public:
    PlanFile() = default;
    ~PlanFile() { close(); }
    PlanFile(const PlanFile &) = delete;
    PlanFile &operator=(const PlanFile &) = delete;

    // Opens path (a name in its directory; no wildcards, taken literally) and
    // measures it. False when there is no plan file to send there.
    bool open(const ShortText &path);
    // The same, with the handle on path's directory kept in directory between
    // calls.
    bool open(const ShortText &path, DirectoryHandle &directory);
    // The same for name in the directory that directoryHandle holds (a handle
    // of the caller's, owned by directoryOwner); path is where the file is
    // looked for again by stillExists.
    bool openAt(
        int directoryHandle, uid_t directoryOwner, const QByteArray &name, const QByteArray &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Size in bytes when the file was opened.
    qint64 size() const { return m_size; }
    // The owner and mode of what was opened (for a link, of its target, which
    // is the link's owner's).
    uid_t owner() const { return m_owner; }
    mode_t mode() const { return m_mode; }

    // Reads up to count bytes at offset without moving any file position.
    // Returns the count read, 0 at the end of the file, -1 on a read error.
    qint64 readAt(qint64 offset, char *buffer, qint64 count) const;

    // Whether the path the file was opened from still names a file; a plan
    // deleted while its transfer waits is answered as missing from then on.
    bool stillExists() const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    uid_t m_owner = 0;
    mode_t m_mode = 0;
    QByteArray m_path;
};
