#pragma once

#include <QByteArrayList>
#include <QString>

// The file side of a server's fence, with Landlock where the kernel has it:
// once restrict is called, this process (and what it starts) reaches only the
// files beneath the paths named here, with the rights named here. Threads
// that already run keep their rights, so it is called before any look-up
// starts one. Paths that do not exist are left out.
namespace FileFence {

struct Rules
{
    // Read, never written: the plan directory, the roots a plan link may reach,
    // the files a name look-up reads.
    QByteArrayList readOnly;
    // Read and run: the libraries that a look-up may load only later.
    QByteArrayList readExecute;
    // Files beneath may be read, written and made anew, never removed or
    // renamed: where the log is, which SIGHUP opens again after a rotation.
    // A file named here (/dev/null) may be read and written.
    QByteArrayList writable;
};

enum class Outcome {
    Fenced,
    Unavailable, // the kernel has no Landlock, or it is switched off
    Failed, // error says why; no file rule is in force
};

Outcome restrict(const Rules &rules, QString &error);

// The Landlock ABI version of the running kernel, 0 when it has none.
int abiVersion();

} // namespace FileFence
