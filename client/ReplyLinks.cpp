/*
 * Finds addresses and leading login names in one line of reply text. FindReplyLinks() goes from
 * colon to colon, looks back for a scheme and hands the spot to linkStartingAt(), which takes the
 * run of address characters, trims its tail and keeps it only if canFollow() accepts it.
 * ReplyLinkAt() repeats that search for one position. The name functions share one character test,
 * and no state is kept between calls.
 */
#include "client/ReplyLinks.h"

#include "client/FingerAddress.h"

#include <QUrl>

#include <array>

namespace {

struct SchemePrefix
{
    QStringView prefix;
    ReplyLinkScheme scheme;
};

// finger: stands also without the two slashes (finger:user@host).
constexpr std::array<SchemePrefix, 5> Prefixes {{
    {u"finger:", ReplyLinkScheme::Finger},
    {u"gopher://", ReplyLinkScheme::Gopher},
    {u"gemini://", ReplyLinkScheme::Gemini},
    {u"http://", ReplyLinkScheme::Http},
    {u"https://", ReplyLinkScheme::Https},
}};

bool continuesWord(QChar c)
{
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.' || c == u'_';
}

// Blanks and controls; "^" and "\\", which start the forms the reply area
// shows control characters in (^[, \x9B) and never stand in an address
// unescaped; the replacement character; and the quotes and angle brackets
// that usually surround an address in text.
bool endsAddress(QChar c)
{
    const char16_t code = c.unicode();
    if (c.isSpace() || code < 0x21 || code == 0x7F || (code >= 0x80 && code < 0xA0))
        return true;
    if (code == u'^' || code == u'\\' || code == 0xFFFD)
        return true;
    return code == u'<' || code == u'>' || code == u'"' || code == u'`' || code == u'\'';
}

bool isTrailingPunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?';
}

// A closing bracket at the end belongs to the address only when the address
// opened it ("(see http://x/a_(b))" keeps one).
bool isUnmatchedClose(QStringView text)
{
    // The text must not be empty here; trimTail() checks that first.
    const QChar last = text.back();
    QChar open;
    if (last == u')')
        open = u'(';
    else if (last == u']')
        open = u'[';
    else if (last == u'}')
        open = u'{';
    else
        return false;
    return text.count(open) < text.count(last);
}

QStringView trimTail(QStringView text)
{
    while (!text.isEmpty() && (isTrailingPunctuation(text.back()) || isUnmatchedClose(text)))
        text.chop(1);
    return text;
}

bool canFollow(QStringView text, const SchemePrefix &prefix)
{
    // Trimming may have eaten into the prefix itself: a lone "finger:" arrives here as "finger".
    if (text.size() <= prefix.prefix.size())
        return false;
    if (prefix.scheme == ReplyLinkScheme::Finger)
        return ParseFingerAddress(text.toUtf8()).ok;
    const QUrl url(text.toString(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

std::optional<ReplyLink> linkStartingAt(QStringView line, qsizetype at)
{
    for (const SchemePrefix &prefix : Prefixes) {
        if (!line.sliced(at).startsWith(prefix.prefix, Qt::CaseInsensitive))
            continue;
        qsizetype end = at + prefix.prefix.size();
        while (end < line.size() && !endsAddress(line[end]))
            ++end;
        const QStringView text = trimTail(line.sliced(at, end - at));
        // No other prefix can match at the same place, so the search ends here instead of trying
        // the rest.
        if (!canFollow(text, prefix))
            return std::nullopt;
        return ReplyLink {at, text.size(), text.toString(), prefix.scheme};
    }
    return std::nullopt;
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
}

} // namespace

// Each round moves past the colon it looked at, either to the end of the link or one character on,
// so the loop ends and links do not overlap.
QList<ReplyLink> FindReplyLinks(QStringView line)
{
    QList<ReplyLink> links;
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype colon = line.indexOf(u':', at);
        if (colon < 0)
            break;
        // The scheme ends at the colon: look back over its letters.
        qsizetype start = colon;
        // Stopping at the end of the text already searched keeps a new link from reaching back
        // into the one before.
        while (start > at && line[start - 1].isLetter())
            --start;
        std::optional<ReplyLink> link;
        if (start == 0 || !continuesWord(line[start - 1]))
            link = linkStartingAt(line, start);
        if (link) {
            // Going on after the whole link skips colons inside it, such as the one before a port
            // number.
            at = link->end();
            links.append(*std::move(link));
        } else {
            at = colon + 1;
        }
    }
    return links;
}

std::optional<ReplyLink> ReplyLinkAt(QStringView line, qsizetype index)
{
    for (const ReplyLink &link : FindReplyLinks(line)) {
        // The end is exclusive: a link at 4 of length 10 covers 4 to 13.
        if (index >= link.start && index < link.end())
            return link;
    }
    return std::nullopt;
}

std::optional<ReplyName> LeadingReplyName(QStringView line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    qsizetype end = start;
    while (end < line.size() && isNameCharacter(line[end]))
        ++end;
    if (end == start)
        return std::nullopt;
    if (end < line.size() && line[end] != u' ' && line[end] != u'\t')
        return std::nullopt;
    // The start counts the skipped blanks, so "  bob tty1" gives "bob" at 2.
    return ReplyName {start, line.sliced(start, end - start).toString()};
}

bool isReplyName(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}
