#pragma once

#include <QString>

// What a server process gives up so that a fault in it can do little harm:
// gaining privileges by running a set-user-ID program, and the system calls
// that a Finger server never needs. The file side of the fence is FileFence.
namespace ServerFence {

// PR_SET_NO_NEW_PRIVS for this process and everything it starts: an exec no
// longer gains the privileges of a set-user-ID or file-capability program.
// Plain execs still work (the window starts helpers). False when the kernel
// refused, with errno set.
bool forbidNewPrivileges();

// Installs a system-call filter for the whole process (every thread, those
// started later too) that makes each call of a deny list fail with EPERM:
// running programs, debugging or reading other processes, mounts, namespaces,
// kernel modules and keys, BPF, reboot and the like. Everything else is
// allowed, since Qt and the C library change the calls they make; a denied
// call is refused, never a reason to kill the server. It needs no new
// privileges first (forbidNewPrivileges, called here when not yet done).
// Sanitizer builds keep ptrace and exec, which LeakSanitizer and the
// symbolizer use at exit. False with error saying why when it could not be
// installed; the process is then unchanged.
bool denySystemCalls(QString &error);

} // namespace ServerFence
