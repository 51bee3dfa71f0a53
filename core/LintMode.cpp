#include "core/LintMode.h"

#include "core/CommandLine.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "plans/PlanLint.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"

#include <QFile>

#include <optional>

namespace {

enum LintExit { Clean = 0, Findings = 1, Unreadable = 2 };

} // namespace

int runLintMode(const CommandLine &line)
{
    // The server directory of the settings the server would run with, without
    // a warning when there are none: the defaults then hold.
    const ShortText serverPath = Settings::readServerPath(TIniFile(Settings::findFile()));
    int status = Clean;
    for (const QByteArray &path : line.positional) {
        const QString name = QFile::decodeName(path);
        QString error;
        const std::optional<QByteArray> content = ReadRegularFile(path, true, error);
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
