#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Makes sure the directory exists, creating missing parents outermost first.
// A trailing "/" is ignored. False when it cannot be created (or a file of
// that name is in the way).
bool ForceDirectories(const QString &path);

enum class NewFileResult {
    Created,
    Exists, // a file (or anything else) of that name was there first; it is untouched
    Failed,
};

// Creates the file with these contents, never replacing anything of that name,
// even one that appears meanwhile: the contents are written to a hidden file
// beside it, which is then linked under the name, so the file appears whole or
// not at all. The mode is 0644 less the umask. On failure, error says why.
NewFileResult CreateNewFile(const QString &path, const QByteArray &contents, QString &error);

// The whole content of the regular file at path, or nothing, with error
// saying why. The file is opened without waiting, and judged on what was
// opened, so that a pipe or a device named by mistake neither hangs the read
// nor acts on being opened. With followLinks false, a symbolic link at path
// is not read through ("Too many levels of symbolic links"). A file of more
// than maxBytes (when not negative) is not read at all: "larger than N bytes;
// not read", whatever its size on disk (a sparse file takes none).
std::optional<QByteArray> ReadRegularFile(
    const QByteArray &path, bool followLinks, QString &error, qint64 maxBytes = -1);

// The error text for a file of more than maxBytes.
QString tooLargeText(qint64 maxBytes);
