#include "server/RequestReader.h"

#include <optional>

namespace RequestReader {

namespace {

constexpr char LineFeed = '\n';

// The name a completed request asks for: the rest of a verbose query after
// "/W" and its blanks, or the name itself; nothing for a request that asks for
// the defaults (a bare CR LF, or "/W" with nothing after it but blanks).
std::optional<QByteArray> requestedName(const ShortText &request)
{
    if (request == "\r\n")
        return std::nullopt;
    const QByteArray name = request.chopped(2).bytes();
    if (!name.startsWith("/W"))
        return name;
    qsizetype i = 2;
    if (i < name.size() && name.at(i) != ' ')
        return name; // "/Wjoe" is no verbose query
    while (i < name.size() && name.at(i) == ' ')
        ++i;
    const QByteArray rest = name.mid(i);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

} // namespace

bool completesRequest(const ShortText &received)
{
    return !received.isEmpty() && received.back() == LineFeed;
}

bool appendReceived(ShortText &request, const ShortText &received)
{
    request += received;
    return completesRequest(received);
}

ShortText LoggedName(const ShortText &request)
{
    if (request == "\r\n")
        return ShortText("defaults");
    return request.chopped(2);
}

ShortText PlanName(const ShortText &request)
{
    return ShortText(requestedName(request).value_or(QByteArrayLiteral("defaults")));
}

ShortText LoginName(const ShortText &request)
{
    return ShortText(requestedName(request).value_or(QByteArray()));
}

bool isPlainFileName(const ShortText &name)
{
    for (const char c : name.bytes()) {
        // Where char is signed, a byte such as 0xE9 would be negative and count as a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

ShortText PlanFilePath(const ShortText &serverPath, const ShortText &request)
{
    const ShortText name = PlanName(request);
    if (!isPlainFileName(name) || serverPath.bytes().contains('\0'))
        return {};
    const QByteArray path = serverPath.bytes() + '/' + name.bytes() + ".pln";
    // Measured before the conversion to ShortText: a shortened path could lose its ".pln" and name
    // another file.
    if (path.size() > ShortText::MaxLength)
        return {};
    return ShortText(path);
}

} // namespace RequestReader
