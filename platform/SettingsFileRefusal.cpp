/*
 * Judges a file from its stat data alone, by type, then owner, then write bits; the first rule
 * broken gives the reason put into the message.
 */
#include "platform/SettingsFileRefusal.h"

#include <QCoreApplication>

#include <unistd.h>

QString settingsFileRefusal(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    return ownerRefusal(info);
}

QString ownerRefusal(const struct stat &info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("it belongs to another user");
    // Mode 0664 is refused for its group bit; 0644 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others can write it");
    return {};
}

QString settingsFileIgnoredText(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("SearchFile", "Settings file %1 ignored: %2")
        .arg(path, reason);
}
