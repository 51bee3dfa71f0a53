#pragma once

#include <QString>

// A snapshot of facts about the machine, shown by the about box. Each fact
// that cannot be obtained stays at its empty or -1 value.
struct MachineFacts
{
    QString userName; // full name from the password database, else the login name
    QString hostName;
    QString operatingSystem; // e.g. "Linux 6.1"
    bool hasFloatingPointUnit = false;
    QString processor; // model name, else the architecture
    qint64 availableMemoryBytes = -1;
    qint64 totalMemoryBytes = -1;
    qint64 freeDiskBytes = -1; // of the file system holding the home directory
};

MachineFacts gatherMachineFacts();

// "X11" for xcb, "Wayland" for wayland, else the Qt platform name as it is.
QString windowSystemName(const QString &qtPlatformName);

// The value texts with their units: thousands of bytes then " KB"; a
// percentage then "%"; millions of bytes then " MB". Unknown counts show 0.
QString formatFreeMemory(qint64 bytes);
QString formatFreeResources(qint64 availableBytes, qint64 totalBytes);
QString formatFreeDisk(qint64 bytes);

// The two lines of /proc/cpuinfo and /proc/meminfo that matter, parsed from
// their text (split out so that they can be checked without this machine).
QString processorFromCpuInfo(const QByteArray &cpuInfo);
bool floatingPointFromCpuInfo(const QByteArray &cpuInfo, const QString &architecture);
qint64 memInfoBytes(const QByteArray &memInfo, const QByteArray &field);
