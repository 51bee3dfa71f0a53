/*
 * Reads and writes single keys of the settings file and converts their text to and from numbers
 * and switches. Reads of both kinds pass through parseNumber, so a text it rejects gives the
 * caller's default. All writes end in WriteString, the one place where a refused write becomes an
 * EIniFileError.
 */
#include "core/TIniFile.h"

#include "platform/ProfileFile.h"

#include <limits>

namespace {

// Gives -1 for a character that is no digit in this base: 'a' counts as 10 in base 16 and is
// refused in base 10.
int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Digits only, at least one; the magnitude may reach 2^31 so that the most
// negative number still fits once its sign is applied.
std::optional<int64_t> parseDigits(QByteArrayView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        // Tested after each digit, so a long row of digits stops here before value can overflow:
        // the largest step, 2^31 * 16 + 15, is far below the limit of int64_t.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    return value;
}

} // namespace

TIniFile::TIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{ }

std::optional<int32_t> TIniFile::parseNumber(QByteArrayView text)
{
    // The prefix is looked for before blanks and signs are taken off, so " 0x10" and "-0x10" are
    // read as decimal and fail at the x.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::optional<int64_t> value = parseDigits(text.sliced(2), 16);
        // Hexadecimal numbers carry no sign: 0x7fffffff is the largest, and 0x80000000 is refused
        // rather than wrapped to a negative number.
        if (!value || *value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return int32_t(*value);
    }
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    const std::optional<int64_t> magnitude = parseDigits(text, 10);
    if (!magnitude)
        return std::nullopt;
    const int64_t value = negative ? -*magnitude : *magnitude;
    // Only the upper end needs a test: parseDigits lets 2147483648 through, which fits as
    // -2147483648 but not as a positive number.
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

ShortText TIniFile::ReadString(
    const char *section, const char *key, const ShortText &defaultValue) const
{
    return ShortText(
        ProfileFile::GetPrivateProfileString(section, key, defaultValue.bytes(), m_fileName));
}

int32_t TIniFile::ReadInteger(const char *section, const char *key, int32_t defaultValue) const
{
    // The fallback text is empty, which is no number, so a key without a value ends at
    // defaultValue just as bad digits do.
    const QByteArray text = ProfileFile::GetPrivateProfileString(section, key, {}, m_fileName);
    return parseNumber(text).value_or(defaultValue);
}

bool TIniFile::ReadBool(const char *section, const char *key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const char *section, const char *key, const ShortText &value)
{
    if (!ProfileFile::WritePrivateProfileString(section, key, value.bytes(), m_fileName))
        throw EIniFileError("Unable to write to " + m_fileName.toStdString());
}

void TIniFile::WriteInteger(const char *section, const char *key, int32_t value)
{
    WriteString(section, key, ShortText(QByteArray::number(value)));
}

void TIniFile::WriteBool(const char *section, const char *key, bool value)
{
    WriteString(section, key, ShortText(value ? "1" : "0"));
}
