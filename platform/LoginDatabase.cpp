/*
 * Looks up a login by name with getpwnam_r, retrying with a larger buffer while the entry does not
 * fit.
 */
#include "platform/LoginDatabase.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Enough for any entry of a sane database; a larger one is no login we answer for.
constexpr size_t MaxEntryBytes = 1 << 20;

size_t firstBufferSize()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return suggested > 0 ? size_t(suggested) : size_t(16384);
}

} // namespace

std::optional<LoginEntry> findLogin(const QByteArray &name)
{
    // The C call would stop at a zero byte and look up only the part before it.
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    std::vector<char> buffer(firstBufferSize());
    for (;;) {
        struct passwd entry = {};
        struct passwd *found = nullptr;
        const int error
            = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < MaxEntryBytes) {
            // From 16384 bytes, six doublings reach MaxEntryBytes; ERANGE then ends the search.
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == EINTR)
            continue;
        if (error != 0 || !found)
            return std::nullopt;
        // pw_dir points into buffer, so the home directory is copied before that is freed.
        return LoginEntry {found->pw_uid, QByteArray(found->pw_dir ? found->pw_dir : "")};
    }
}
