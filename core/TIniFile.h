#pragma once

#include "platform/ShortText.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// A write to the settings file that the file system refused.
class EIniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The settings object: it only remembers the file's name; every read and
// write goes to the file at once. On an empty name every read gives its
// default and every write fails.
class TIniFile
{
public:
    explicit TIniFile(QString fileName);

    const QString &FileName() const { return m_fileName; }

    // Texts are cut to their first 255 bytes.
    ShortText ReadString(const char *section, const char *key, const ShortText &defaultValue) const;
    int32_t ReadInteger(const char *section, const char *key, int32_t defaultValue) const;
    // Any number but 0 means on; a text that is no number gives the default.
    bool ReadBool(const char *section, const char *key, bool defaultValue) const;

    // Each throws EIniFileError when the write fails.
    void WriteString(const char *section, const char *key, const ShortText &value);
    void WriteInteger(const char *section, const char *key, int32_t value);
    void WriteBool(const char *section, const char *key, bool value);

    // The number rule of the settings file: "0x" (any case) then hexadecimal
    // digits; or leading blanks, an optional sign and decimal digits. The
    // whole text must be used and the value must fit a signed 32-bit integer.
    static std::optional<int32_t> parseNumber(QByteArrayView text);

private:
    QString m_fileName;
};
