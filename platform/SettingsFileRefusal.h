#pragma once

#include <QString>

#include <sys/stat.h>

// Settings decide which directory the server publishes and where its log goes,
// so a settings file that someone else owns or can change is never taken: one
// that belongs to neither the running user nor root, or that its group or
// others can write; nor anything but a regular file (a pipe or a device put in
// its place would hold the program up). Returns why the file described by
// info is not used, or an empty text when it may be. The caller judges the
// descriptor it then reads.
QString settingsFileRefusal(const struct stat &info);
// The owner and write rule alone, for what is no file (the watch list's folder).
QString ownerRefusal(const struct stat &info);

// "Settings file PATH ignored: REASON", the message for a refused file.
QString settingsFileIgnoredText(const QString &path, const QString &reason);
