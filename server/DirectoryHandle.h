#pragma once

#include <QByteArray>

#include <sys/types.h>

// A handle on the directory plans are opened from, kept between requests so
// that each request does not open and close it again (the server closes it
// whenever no slot is busy, so that an idle server pins no file system). Before each use the
// path is looked up again: while it names the directory held, the handle is
// used; once it names another (the directory was moved or replaced), that one
// is opened instead, so a plan always comes from what the path names now.
class DirectoryHandle
{
public:
    DirectoryHandle() = default;
    ~DirectoryHandle() { close(); }
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;

    // A handle (O_PATH) on the directory path names, with that directory's
    // owner in owner, or -1 when path names no directory.
    int handleFor(const QByteArray &path, uid_t &owner);
    void close();

private:
    int m_fd = -1;
    QByteArray m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
