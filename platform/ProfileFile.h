#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Our stand-in for the desktop's settings-file service: a text file of
// "[section]" headers and "key=value" lines. Section and key names match
// without regard to ASCII case; blanks around names and values are ignored;
// lines starting with ";" or "#" are comments; the first of repeated sections
// or keys wins. Every call goes to the file: nothing is cached.
namespace ProfileFile {

// The value of key in section, or defaultValue when the file, the section or
// the key is missing.
QByteArray GetPrivateProfileString(QByteArrayView section, QByteArrayView key,
    QByteArrayView defaultValue, const QString &fileName);

// Sets key in section to value, adding the key or the section when missing.
// Every other byte of the file stays as it was. The new content goes to a
// temporary file beside the old one, is synced to disk and renamed over it, so
// an interrupted save leaves either the old or the new file, never a mix.
// False when the file does not exist (it is never created), is read-only, sits
// in a directory that cannot be written, the disk is full, or value holds a
// line break or a zero byte (it would change other keys of the file).
bool WritePrivateProfileString(
    QByteArrayView section, QByteArrayView key, QByteArrayView value, const QString &fileName);

// The text-level halves of the two operations above, on a file's content.
std::optional<QByteArray> findValue(
    QByteArrayView content, QByteArrayView section, QByteArrayView key);
QByteArray withValue(
    QByteArrayView content, QByteArrayView section, QByteArrayView key, QByteArrayView value);

} // namespace ProfileFile
