#include "core/LintMode.h"

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "plans/PlanLint.h"
#include "platform/PosixIo.h"
#include "platform/SearchFile.h"
#include "platform/UserMessages.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum LintExit { Clean = 0, Findings = 1, Unreadable = 2 };

// The whole file, or why it cannot be had. Only a regular file is read, and
// it is opened without waiting, so that a pipe or a device named by mistake
// neither hangs the check nor acts on being opened for reading.
std::optional<QByteArray> readPlan(const QByteArray &path, QString &error)
{
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = retryOnInterrupt([&] { return ::read(fd, buffer, sizeof buffer); });
        if (count < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        content.append(buffer, count);
    }
    ::close(fd);
    return content;
}

} // namespace

int runLintMode(const CommandLine &line)
{
    // The server directory of the settings the server would run with, without
    // a warning when there are none: the defaults then hold.
    const ShortText serverPath
        = Settings::readServerPath(TIniFile(SearchFile(QStringLiteral("tolvane.ini"))));
    int status = Clean;
    for (const QByteArray &path : line.positional) {
        const QString name = QFile::decodeName(path);
        QString error;
        const std::optional<QByteArray> content = readPlan(path, error);
        if (!content) {
            UserMessages::printText(
                stderr, name + QStringLiteral(": cannot be read: ") + error + u'\n');
            status = Unreadable;
            continue;
        }
        QList<PlanFinding> findings = PlanLint::checkContent(*content);
        if (const std::optional<PlanFinding> serving = PlanLint::checkServing(name, serverPath))
            findings.prepend(*serving);
        QString out;
        for (const PlanFinding &finding : findings)
            out += PlanLint::format(name, finding) + u'\n';
        UserMessages::printText(stdout, out);
        if (!findings.isEmpty() && status == Clean)
            status = Findings;
    }
    return status;
}
