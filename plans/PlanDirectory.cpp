/*
 * Manages the plan files of one directory: checks a typed name, then lists, reads, writes,
 * creates, renames or removes files. A typed name goes through checkName, which hands back the
 * file name that the other methods take. The methods that change the directory call isNameInside
 * before they build a path with pathOf. The object keeps only the directory's name, so each call
 * looks at the disk anew, and a read or change that fails puts its reason in error.
 */
#include "plans/PlanDirectory.h"

#include "plans/PlanLint.h"
#include "platform/AtomicReplace.h"
#include "platform/FileSystem.h"
#include "server/PlanFile.h"
#include "server/RequestReader.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString PlanSuffix = QStringLiteral(".pln");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

PlanDirectory::PlanDirectory(QString directory)
    : m_directory(std::move(directory))
{ }

QByteArray PlanDirectory::pathOf(const QString &fileName) const
{
    // Both parts are encoded to the file system's bytes, so the result can go straight to lstat,
    // unlink and renameat2, and checkName can compare it byte for byte with the server's path.
    return QFile::encodeName(m_directory) + '/' + QFile::encodeName(fileName);
}

PlanDirectory::NameProblem PlanDirectory::checkName(const QString &typed, QString &fileName) const
{
    // Cleared first, so that a caller who gets a problem back is not left with an earlier name.
    fileName.clear();
    // ".pln" alone would be a plan with an empty name. Tested here, it counts as empty and not as
    // a name with a leading dot.
    if (typed.isEmpty() || typed == PlanSuffix)
        return NameProblem::Empty;
    if (typed.contains(u'\0'))
        return NameProblem::Nul;
    if (typed.contains(u'/'))
        return NameProblem::Slash;
    if (typed.contains(QStringLiteral("..")))
        return NameProblem::DotDot;
    if (typed.startsWith(u'.'))
        return NameProblem::LeadingDot;
    // "bob" and "bob.pln" both become "bob.pln", and the request tried for either is "bob" with CR
    // LF.
    const QString name = typed.endsWith(PlanSuffix) ? typed : typed + PlanSuffix;
    // The server's own rule decides whether a request can reach the file.
    const QByteArray request = QFile::encodeName(name.chopped(PlanSuffix.size())) + "\r\n";
    const ShortText path = RequestReader::PlanFilePath(
        ShortText(QFile::encodeName(m_directory)), ShortText(request));
    // The server must turn the request into exactly this file's path. A request that leads
    // nowhere, or to a different file, makes the name unusable.
    if (request.size() > ShortText::MaxLength || path.isEmpty() || path.bytes() != pathOf(name))
        return NameProblem::NotRequestable;
    fileName = name;
    return NameProblem::None;
}

QStringList PlanDirectory::plans() const
{
    // System also lists links whose target is gone, so that such a plan can still be seen and
    // removed. Hidden is not asked for, so names with a leading dot stay out.
    return QDir(m_directory)
        .entryList(QStringList {u'*' + PlanSuffix},
            QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool PlanDirectory::isLink(const QString &fileName) const
{
    struct stat info = {};
    // lstat looks at the link itself, where stat would follow it. If it fails, as for a missing
    // file, the answer is false and read() goes on to ReadRegularFile.
    return ::lstat(pathOf(fileName).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<QByteArray> PlanDirectory::read(const QString &fileName, QString &error) const
{
    if (!isLink(fileName))
        return ReadRegularFile(pathOf(fileName), false, error, PlanLint::MaxReadBytes);
    PlanFile plan;
    if (!plan.open(ShortText(pathOf(fileName)))) {
        error = QStringLiteral("the server would not send it");
        return std::nullopt;
    }
    // Tested before the buffer is made, so the size of the file cannot force a huge allocation.
    if (plan.size() > PlanLint::MaxReadBytes) {
        error = tooLargeText(PlanLint::MaxReadBytes);
        return std::nullopt;
    }
    QByteArray content(plan.size(), '\0');
    qint64 done = 0;
    // One call may give fewer bytes than asked for, so each pass continues at done. Without the
    // stop at zero, a file that shrank after it was opened would keep the loop going forever.
    while (done < plan.size()) {
        const qint64 count = plan.readAt(done, content.data() + done, plan.size() - done);
        if (count <= 0)
            break;
        done += count;
    }
    content.truncate(done);
    return content;
}

// A name already in the directory (or checked): one step, nothing that
// leaves the directory.
bool PlanDirectory::isNameInside(const QString &fileName, QString &error)
{
    // Looser than checkName: "a..b" or ".x.pln" passes, since neither leaves the directory, so a
    // file that already has such a name can still be renamed or removed.
    if (fileName.isEmpty() || fileName == u'.' || fileName == QStringLiteral("..")
        || fileName.contains(u'/') || fileName.contains(u'\0')) {
        error = QStringLiteral("not a name in the server directory");
        return false;
    }
    return true;
}

bool PlanDirectory::save(const QString &fileName, QByteArrayView content, QString &error) const
{
    if (!isNameInside(fileName, error))
        return false;
    const QByteArray path = pathOf(fileName);
    // Twice at most: a file that appears between the look and the create is
    // then replaced by the rules for an existing file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0) {
            // Only a missing file leads to a create; on other errors, such as a denied search of
            // the directory, nothing is known about the name.
            if (errno != ENOENT) {
                error = systemError(errno);
                return false;
            }
            const NewFileResult created
                = CreateNewFile(QFile::decodeName(path), content.toByteArray(), error);
            if (created == NewFileResult::Created)
                return true;
            if (created == NewFileResult::Failed)
                return false;
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            error = QStringLiteral("it is a symbolic link, and a plan is never written through a "
                                   "link; remove the link to write a plan of that name");
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            error = QStringLiteral("it is not a regular file");
            return false;
        }
        // Both helpers get the info of the lstat above, so they judge the same file that passed
        // the type checks. The reason for a failure is taken from errno, so no other call may come
        // between.
        if (!mayReplaceFile(path, info) || !replaceFileAtomically(path, info, content)) {
            error = systemError(errno);
            return false;
        }
        return true;
    }
    // Reached when the name was free at both looks but taken at both creates.
    error = systemError(EEXIST);
    return false;
}

bool PlanDirectory::create(const QString &fileName, QString &error) const
{
    if (!isNameInside(fileName, error))
        return false;
    switch (CreateNewFile(QFile::decodeName(pathOf(fileName)), QByteArray(), error)) {
    case NewFileResult::Created:
        return true;
    case NewFileResult::Exists:
        error = systemError(EEXIST);
        return false;
    // The reason is already in error, which CreateNewFile was given.
    case NewFileResult::Failed:
        break;
    }
    return false;
}

bool PlanDirectory::rename(const QString &from, const QString &to, QString &error) const
{
    if (!isNameInside(from, error) || !isNameInside(to, error))
        return false;
    // With RENAME_NOREPLACE the kernel tests and renames in one step, failing with EEXIST if the
    // new name is taken. A separate test beforehand would leave a gap in which another file could
    // appear and be lost.
    if (::renameat2(
            AT_FDCWD, pathOf(from).constData(), AT_FDCWD, pathOf(to).constData(), RENAME_NOREPLACE)
        != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

bool PlanDirectory::remove(const QString &fileName, QString &error) const
{
    if (!isNameInside(fileName, error))
        return false;
    if (::unlink(pathOf(fileName).constData()) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}
