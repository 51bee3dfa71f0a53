// The settings file: its reader, the one-key writer and the number rule.
#include "core/Settings.h"
#include "fuzz/FuzzCheck.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <string>

namespace {

// Empty text gives false, so "0x" or "+" with nothing after it is no number, as in parseNumber.
bool allDigits(std::string_view text, bool hex)
{
    for (const char c : text) {
        const bool digit
            = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit)
            return false;
    }
    return !text.empty();
}

// The number rule written out a second time, on the standard library's own
// conversion, to be compared with the settings reader's.
std::optional<int32_t> referenceNumber(std::string_view text)
{
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else {
        // For text that is empty or all blanks the search gives npos; min brings that down to the
        // size, because remove_prefix beyond the end is undefined.
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    }
    bool negative = false;
    // A sign is taken only in base 10, so "0x-1" keeps its minus and fails in allDigits.
    if (base == 10 && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!allDigits(text, base == 16))
        return std::nullopt;
    uint64_t magnitude = 0;
    // A magnitude beyond 64 bits comes back as an error and does not wrap, so a row of 40 nines is
    // refused here.
    const auto [end, error]
        = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" is a number, "2147483648" is not.
    const int64_t limit = negative ? int64_t(1) << 31 : std::numeric_limits<int32_t>::max();
    if (magnitude > uint64_t(limit))
        return std::nullopt;
    return int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
}

// A value the writer can store and the reader gives back unchanged.
QByteArray storableValue(QByteArray value)
{
    // Replaced before trimming, because trimmed does not take off a NUL: "a" followed by a NUL
    // becomes "a " and then "a".
    value.replace('\r', ' ').replace('\n', ' ').replace('\0', ' ');
    return value.trimmed();
}

// checkWriter draws its index from 0 to 4, so that range has to change along with this list.
const char *const Keys[] = {"serverpath", "fingerserver", "timeout", "fontname", "fontsize"};

void checkWriter(FuzzedDataProvider &input, QByteArrayView content)
{
    const char *key = Keys[input.ConsumeIntegralInRange<size_t>(0, 4)];
    const char *other = Keys[input.ConsumeIntegralInRange<size_t>(0, 4)];
    // Taken straight from one of the two constants, which lets the test below compare pointers
    // instead of text.
    const char *otherSection = input.ConsumeBool() ? Settings::Parameters : Settings::Pointers;
    // Up to 300 bytes: withValue and findValue work on whole byte arrays, so a value longer than a
    // ShortText must come back uncut.
    const QByteArray value
        = storableValue(QByteArray::fromStdString(input.ConsumeRandomLengthString(300)));

    const QByteArray written = ProfileFile::withValue(content, Settings::Parameters, key, value);
    FUZZ_CHECK(ProfileFile::findValue(written, Settings::Parameters, key) == value);
    // Every other key reads as it did before.
    if (qstrcmp(key, other) != 0 || otherSection != Settings::Parameters) {
        // Left out when both draws name the same key in the same section, because that value is
        // the one meant to change.
        FUZZ_CHECK(ProfileFile::findValue(written, otherSection, other)
            == ProfileFile::findValue(content, otherSection, other));
    }
    // Writing the same value again changes no byte.
    FUZZ_CHECK(ProfileFile::withValue(written, Settings::Parameters, key, value) == written);
}

void checkReader(QByteArrayView content)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/tolvane-fuzz-settings.ini");
    QFile file(path);
    // A temporary folder that can not be written says nothing about the reader, so the input is
    // passed over without a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(content.data(), content.size());
    // Closed first, because QFile buffers its writes and the settings object reads the file by
    // name.
    file.close();

    const TIniFile ini(path);
    FUZZ_CHECK(Settings::readServerPath(ini).size() <= ShortText::MaxLength);
    // Either answer is right for arbitrary content; the call only has to return.
    Settings::readFingerServer(ini);
    const int32_t timeOut = Settings::readTimeOutMs(ini);
    // Follows from whole seconds, none below 0, times 1000; an overflow in that product would show
    // up here as a negative or uneven number.
    FUZZ_CHECK(timeOut >= 0 && timeOut % 1000 == 0);
    FUZZ_CHECK(Settings::readFontName(ini).size() <= Settings::FontNameLength);
    FUZZ_CHECK(Settings::readFontSize(ini) > 0);
    const ShortText host = ini.ReadString(Settings::Pointers, "host0", ShortText());
    FUZZ_CHECK(host.size() <= ShortText::MaxLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string number = input.ConsumeRandomLengthString(40);
    FUZZ_CHECK(TIniFile::parseNumber(QByteArrayView(number.data(), qsizetype(number.size())))
        == referenceNumber(number));

    // Both texts are limited in length, so that a longer input leaves bytes for the file content.
    const std::string writerInput = input.ConsumeRandomLengthString(400);
    const std::string content = input.ConsumeRemainingBytesAsString();
    // The view does not own its bytes: content has to live until both checks are done.
    const QByteArrayView contentView(content.data(), qsizetype(content.size()));
    // The writer check draws from a provider of its own, so its choices do not take bytes away
    // from the content.
    FuzzedDataProvider writerChoices(
        reinterpret_cast<const uint8_t *>(writerInput.data()), writerInput.size());
    checkWriter(writerChoices, contentView);
    checkReader(contentView);
    return 0;
}
