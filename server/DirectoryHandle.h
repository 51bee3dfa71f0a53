#pragma once

#include <QByteArray>
#include <QTimer>

#include <chrono>

#include <sys/types.h>

// A handle on the directory plans are opened from, kept between requests so
// that each request does not open and close it again. The server lets it go
// once no slot is busy (letGoSoon), so that an idle server pins no file system. Before each use the
// path is looked up again: while it names the directory held, the handle is
// used; once it names another (the directory was moved or replaced), that one
// is opened instead, so a plan always comes from what the path names now.
class DirectoryHandle
{
public:
    DirectoryHandle();
    ~DirectoryHandle() { close(); }
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;

    // A handle (O_PATH) on the directory path names, with that directory's
    // owner in owner, or -1 when path names no directory.
    int handleFor(const QByteArray &path, uid_t &owner);
    void close();
    // Closes the handle after Grace, unless it is used again before: a server
    // under steady load empties its table between requests now and then, and
    // keeps the handle; one left alone lets the directory go.
    void letGoSoon();
    static constexpr std::chrono::milliseconds Grace {500};

private:
    QTimer m_letGo;
    int m_fd = -1;
    QByteArray m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
