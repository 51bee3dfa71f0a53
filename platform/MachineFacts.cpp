/*
 * Collects what the system reports about the user, kernel, processor, memory and disk, and formats
 * the amounts as short texts. gatherMachineFacts reads each /proc file once and hands its text to
 * the parsers, which open nothing themselves. An unreadable file becomes an empty text, in which
 * the parsers find no field: the processor then falls back to the architecture, and the memory
 * counts become -1, which the formatters show as 0.
 */
#include "platform/MachineFacts.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QByteArray readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The value of the first "name : value" line whose name is field.
QByteArray cpuInfoField(const QByteArray &cpuInfo, QByteArrayView field)
{
    for (const QByteArray &line : cpuInfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with nothing before it, is skipped. The whole trimmed name
        // must match, so "model" does not find "model name".
        if (colon > 0 && line.left(colon).trimmed() == field)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString userName()
{
    // getpwuid returns storage that a later call may overwrite, so the texts are copied out before
    // returning. A user id without a password entry falls back to the environment.
    const struct passwd *entry = ::getpwuid(::getuid());
    if (!entry)
        return qEnvironmentVariable("USER");
    const QByteArray gecos = QByteArray(entry->pw_gecos ? entry->pw_gecos : "");
    const QByteArray fullName = gecos.left(gecos.indexOf(',')).trimmed();
    if (!fullName.isEmpty())
        return QString::fromLocal8Bit(fullName);
    return QString::fromLocal8Bit(entry->pw_name ? entry->pw_name : "");
}

QString operatingSystem()
{
    struct utsname names
    {
    };
    if (::uname(&names) != 0)
        return QSysInfo::kernelType();
    // "6.1.0-18-amd64" shows as "6.1": the major and minor numbers.
    const QList<QByteArray> parts = QByteArray(names.release).split('.');
    QByteArray release = parts.value(0);
    if (parts.size() > 1)
        release += '.' + parts.value(1);
    return QString::fromLatin1(names.sysname) + u' ' + QString::fromLatin1(release);
}

qint64 freeDiskBytes()
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(QDir::homePath()).constData(), &info) != 0)
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. Both are widened first so that the product is computed in 64 bits.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace

QString processorFromCpuInfo(const QByteArray &cpuInfo)
{
    // The key that names the processor differs between architectures. The order is the preference:
    // a text with both "model name" and "cpu" yields the former, and an empty value moves on to
    // the next key.
    for (const char *field : {"model name", "Model", "cpu model", "cpu"}) {
        const QByteArray value = cpuInfoField(cpuInfo, field);
        if (!value.isEmpty())
            return QString::fromLatin1(value.simplified());
    }
    return {};
}

bool floatingPointFromCpuInfo(const QByteArray &cpuInfo, const QString &architecture)
{
    // A missing field gives an empty text, which splits into one empty item and matches no flag.
    // Whole items are compared, so "fpu_exception" alone does not count as "fpu".
    const QList<QByteArray> flags = cpuInfoField(cpuInfo, "flags").split(' ');
    if (flags.contains("fpu"))
        return true;
    const QList<QByteArray> features = cpuInfoField(cpuInfo, "Features").split(' ');
    if (features.contains("fp") || features.contains("vfp") || features.contains("vfpv3"))
        return true;
    // These architectures always have one.
    return architecture == QLatin1String("x86_64") || architecture == QLatin1String("arm64");
}

qint64 memInfoBytes(const QByteArray &memInfo, const QByteArray &field)
{
    for (const QByteArray &line : memInfo.split('\n')) {
        // The colon is part of the match, so a longer field name that merely begins with this one
        // is passed over.
        if (!line.startsWith(field + ':'))
            continue;
        const QList<QByteArray> words = line.mid(field.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 count = words.value(0).toLongLong(&ok);
        if (!ok)
            return -1;
        // "MemTotal:   16384 kB" leaves the words "16384" and "kB", giving 16777216 bytes. A
        // number without that unit is taken as it stands.
        return words.value(1) == "kB" ? count * 1024 : count;
    }
    return -1;
}

MachineFacts gatherMachineFacts()
{
    MachineFacts facts;
    facts.userName = userName();
    facts.hostName = QSysInfo::machineHostName();
    facts.operatingSystem = operatingSystem();
    const QByteArray cpuInfo = readProcFile("/proc/cpuinfo");
    facts.hasFloatingPointUnit
        = floatingPointFromCpuInfo(cpuInfo, QSysInfo::currentCpuArchitecture());
    facts.processor = processorFromCpuInfo(cpuInfo);
    if (facts.processor.isEmpty())
        facts.processor = QSysInfo::currentCpuArchitecture();
    const QByteArray memInfo = readProcFile("/proc/meminfo");
    facts.availableMemoryBytes = memInfoBytes(memInfo, "MemAvailable");
    facts.totalMemoryBytes = memInfoBytes(memInfo, "MemTotal");
    facts.freeDiskBytes = freeDiskBytes();
    return facts;
}

QString windowSystemName(const QString &qtPlatformName)
{
    if (qtPlatformName == QLatin1String("xcb"))
        return QStringLiteral("X11");
    // A prefix test, so that variants such as "wayland-egl" are covered too.
    if (qtPlatformName.startsWith(QLatin1String("wayland")))
        return QStringLiteral("Wayland");
    return qtPlatformName;
}

QString formatFreeMemory(qint64 bytes)
{
    // The division drops the remainder: 2500999 bytes show as "2500 KB".
    return QString::number(qMax<qint64>(0, bytes / 1000)) + QStringLiteral(" KB");
}

QString formatFreeResources(qint64 availableBytes, qint64 totalBytes)
{
    // Multiplying before dividing keeps the fraction: 3000 of 8000 gives 300000 / 8000 = 37, where
    // dividing first would give 0. The test of the total also prevents a division by zero.
    const qint64 percent
        = (availableBytes < 0 || totalBytes <= 0) ? 0 : availableBytes * 100 / totalBytes;
    return QString::number(percent) + u'%';
}

QString formatFreeDisk(qint64 bytes)
{
    return QString::number(qMax<qint64>(0, bytes / 1000000)) + QStringLiteral(" MB");
}
