/*
 * Checks the owner before the write bits, so a file failing both tests reports only its owner.
 */
#include "platform/SettingsFileRefusal.h"

#include <unistd.h>

QString settingsFileRefusal(const struct stat &info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("it belongs to another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others can write it");
    return {};
}
