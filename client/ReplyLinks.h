#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What a reply line offers to follow, found in the text the reply area shows
// for it. Only two things count: addresses of a few well-known schemes
// (finger, gopher, gemini, http, https) and, in a user list, the login name
// that starts a line. Nothing is followed without the user's gesture; these
// functions only say where things are.
enum class ReplyLinkScheme { Finger, Gopher, Gemini, Http, Https };

struct ReplyLink
{
    qsizetype start = 0; // index of the first character in the line
    qsizetype length = 0;
    QString text; // the address exactly as it stands in the line
    ReplyLinkScheme scheme = ReplyLinkScheme::Finger;

    qsizetype end() const { return start + length; }
};

// Every address in the line, left to right. An address starts at a scheme
// that does not continue a word ("xhttp://" is none), runs to the next blank,
// shown control character (^[, \x9B) or quote, and leaves off trailing punctuation and an
// unmatched closing bracket. Addresses that could not be followed (no host,
// a finger: address that would put a line break into its request) are none.
QList<ReplyLink> FindReplyLinks(QStringView line);

// The address that covers the character at index, if any.
std::optional<ReplyLink> ReplyLinkAt(QStringView line, qsizetype index);

struct ReplyName
{
    qsizetype start = 0;
    QString text;

    qsizetype end() const { return start + text.size(); }
};

// The login name that starts the line: after any blanks, a run of letters,
// digits, ".", "_" or "-" that ends at a blank or the end of the line (so a
// heading such as "Login:" or an address is no name).
std::optional<ReplyName> LeadingReplyName(QStringView line);

// True when text is a single word of the characters a name may hold.
bool isReplyName(QStringView text);
