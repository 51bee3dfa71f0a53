#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// A login of the host's password database, as far as a server that answers
// for it needs to know it.
struct LoginEntry
{
    uid_t uid = 0;
    QByteArray home;
};

// The login named name in the password database (getpwnam_r: /etc/passwd, or
// whatever the name service switch says), or nothing when there is none or
// the database cannot be read. A name holding a zero byte names no login.
std::optional<LoginEntry> findLogin(const QByteArray &name);
