#include "core/OwnServerCheck.h"

#include "core/ServerSettings.h"
#include "core/Settings.h"
#include "server/RequestReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace OwnServerCheck {

QList<SelfCheckTarget> targetsFor(const ShortText &listenAddress, uint16_t port)
{
    if (listenAddress.isEmpty() || listenAddress == "::")
        return {SelfCheckTarget {ShortText("127.0.0.1"), port},
            SelfCheckTarget {ShortText("::1"), port}};
    if (listenAddress == "0.0.0.0")
        return {SelfCheckTarget {ShortText("127.0.0.1"), port}};
    return {SelfCheckTarget {listenAddress, port}};
}

ShortText planNameIn(const ShortText &serverPath, QString *origin)
{
    const QDir directory(QFile::decodeName(serverPath.bytes()));
    const QStringList plans
        = directory.entryList({QStringLiteral("*.pln")}, QDir::Files | QDir::Readable, QDir::Name);
    // The listing is sorted, so the same directory gives the same name each time; "alice.pln" is
    // cut to "alice".
    for (const QString &plan : plans) {
        const QByteArray name = QFile::encodeName(plan.chopped(4));
        // The length test comes before the ShortText is built, so a name beyond MaxLength is
        // skipped and never converted.
        if (name.isEmpty() || name == "defaults" || name.size() > ShortText::MaxLength
            || !RequestReader::isPlainFileName(ShortText(name)))
            continue;
        // origin may be null for a caller that wants just the name.
        if (origin)
            *origin = QStringLiteral("a plan of the server directory");
        return ShortText(name);
    }
    if (origin)
        *origin = QStringLiteral("the server directory holds no plan of a name");
    return {};
}

namespace {

// Whether the plan of name holds the very bytes of defaults.pln (the empty
// query's answer is then rightly the same). Only small plans are compared.
bool sameFileContent(const ShortText &serverPath, const ShortText &name)
{
    const QDir directory(QFile::decodeName(serverPath.bytes()));
    QFile plan(directory.filePath(QFile::decodeName(name.bytes()) + QStringLiteral(".pln")));
    QFile defaults(directory.filePath(QStringLiteral("defaults.pln")));
    constexpr qint64 Compared = 1024 * 1024;
    // A FIFO would block the open: regular files only.
    if (!QFileInfo(plan).isFile() || !QFileInfo(defaults).isFile())
        return false;
    if (!plan.open(QIODevice::ReadOnly) || !defaults.open(QIODevice::ReadOnly)
        || plan.size() != defaults.size() || plan.size() > Compared)
        return false;
    return plan.read(Compared) == defaults.read(Compared);
}

} // namespace

SelfCheckPlan planFor(
    const ShortText &listenAddress, uint16_t port, const ShortText &serverPath, int timeOutMs)
{
    SelfCheckPlan plan;
    plan.targets = targetsFor(listenAddress, port);
    plan.otherFamiliesOptional = listenAddress.isEmpty();
    plan.name = planNameIn(serverPath, &plan.nameOrigin);
    plan.planIsDefaults = !plan.name.isEmpty() && sameFileContent(serverPath, plan.name);
    plan.publicHost = QSysInfo::machineHostName();
    plan.timeOutMs = timeOutMs;
    return plan;
}

SelfCheckPlan planFromSettings(const TIniFile &file, int timeOutMs)
{
    return planFor(ServerSettings::readServerAddress(file), ServerSettings::readServerPort(file),
        Settings::readServerPath(file), timeOutMs);
}

} // namespace OwnServerCheck
