#include "core/LintMode.h"

#include "client/TerminalOutput.h"
#include "core/CommandLine.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "plans/PlanLint.h"
#include "platform/AtomicReplace.h"
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

// These values are the exit status itself and rise with severity; the loop below never lowers the
// status.
enum LintExit { Clean = 0, Findings = 1, Unreadable = 2 };

// Replaces the file at path by content as the editor saves: atomically, mode
// and owner kept, never through a link. False with error saying why.
bool replaceFixed(const QByteArray &path, const QByteArray &content, QString &error)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        error = QStringLiteral("it is a symbolic link, and a plan is never written through a link");
        return false;
    }
    if (!mayReplaceFile(path, info)) {
        error = QStringLiteral("it is read-only");
        return false;
    }
    if (!replaceFileAtomically(path, info, content)) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// The findings of one file, and on --fix the mechanical ones fixed first;
// said is what to tell beside the findings (what was fixed, or why not).
QList<PlanFinding> lintFile(
    const QByteArray &path, const ShortText &serverPath, bool fix, QStringList &said, int &status)
{
    const QString name = QFile::decodeName(path);
    QString error;
    std::optional<QByteArray> content = ReadRegularFile(path, true, error, PlanLint::MaxReadBytes);
    if (!content) {
        status = Unreadable;
        return {PlanLint::notRead(error)};
    }
    if (fix) {
        QStringList fixed;
        const QByteArray fixedContent = PlanLint::fixMechanical(*content, fixed);
        if (!fixed.isEmpty()) {
            if (replaceFixed(path, fixedContent, error)) {
                content = fixedContent;
                for (const QString &text : std::as_const(fixed))
                    said.append(name + QStringLiteral(": fixed: ") + text);
            } else {
                said.append(name + QStringLiteral(": not fixed: ") + error);
            }
        }
    }
    QList<PlanFinding> findings = PlanLint::checkContent(*content);
    if (const std::optional<PlanFinding> serving = PlanLint::checkServing(name, serverPath))
        findings.prepend(*serving);
    return findings;
}

} // namespace

int runLintMode(const CommandLine &line)
{
    // The server directory of the settings the server would run with, without
    // a warning when there are none: the defaults then hold.
    const ShortText serverPath = Settings::readServerPath(TIniFile(Settings::findFile()));
    // File names and their contents are anyone's: a terminal is shown their
    // control characters, never steered by them.
    TerminalOutput out(stdout, false);
    TerminalOutput err(stderr, false);
    int status = Clean;
    QList<QByteArray> json;
    for (const QByteArray &path : line.positional) {
        QStringList said;
        int fileStatus = Clean;
        const QList<PlanFinding> findings
            = lintFile(path, serverPath, line.lintFix, said, fileStatus);
        if (!said.isEmpty())
            err.write(said.join(u'\n').toUtf8() + '\n');
        const QString name = QFile::decodeName(path);
        if (line.json) {
            json += PlanLint::jsonObjects(name, findings);
        } else {
            QString text;
            for (const PlanFinding &finding : findings)
                text += PlanLint::format(name, finding) + u'\n';
            out.write(text.toUtf8());
        }
        if (fileStatus == Unreadable)
            status = Unreadable;
        else if (!findings.isEmpty() && status == Clean)
            status = Findings;
    }
    if (line.json)
        out.write('[' + json.join(",\n ") + "]\n");
    out.finish();
    err.finish();
    return status;
}
