/*
 * Turns watched plans into plain text or OPML and back, and puts the bytes on disk. Both importers
 * hand each candidate to addEntry, which parses the address and the rules and either appends an
 * entry or notes in skipped why not, so one bad line does not spoil the rest. The kind of file
 * follows from its name for reading and writing alike. saveFile makes a new file or replaces the
 * old one, depending on what lstat finds at the path.
 */
#include "watch/WatchExchange.h"

#include "platform/AtomicReplace.h"
#include "platform/FileSystem.h"
#include "watch/PlanDiff.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace WatchExchange {

namespace {

// Import matches rules by this exact string, so changing it would lose the noise rules of files
// exported before.
const QString TolvaneNamespace = QStringLiteral("https://tolvane.org/ns/opml-watch");

// The address as a URL: a gopher:// address as it was given, any other as
// the finger:// address that asks the same user, host and port.
QString addressUrl(const WatchedPlan &plan)
{
    // The target of a gopher address no longer holds the type character, so only the given text
    // can restore the whole URL.
    if (plan.address.toLower().startsWith("gopher://"))
        return QString::fromUtf8(plan.address);
    // Brackets keep the colons of an IPv6 host apart from the port: host ::1 with port 7979
    // becomes [::1]:7979.
    const QByteArray host = plan.target.host.bytes().contains(':')
        ? '[' + plan.target.host.bytes() + ']'
        : plan.target.host.bytes();
    QByteArray url = "finger://" + host;
    if (plan.target.port != 79)
        url += ':' + QByteArray::number(plan.target.port);
    // A slash, a hash or a space in the user is encoded, so a b/c becomes a%20b%2Fc and is not
    // taken for another part of the URL.
    url += '/' + plan.target.user.bytes().toPercentEncoding("@!$&'()*+,;=:");
    return QString::fromLatin1(url);
}

void addEntry(Parse &result, QByteArrayView address, const QStringList &rules, const QString &where)
{
    // Refused entries do not count towards the cap; a duplicate address does, as nothing here
    // looks for one.
    if (result.entries.size() >= MaxEntries) {
        result.skipped.append(QStringLiteral("%1: more than %2 plans; the rest is not read")
                                  .arg(where)
                                  .arg(MaxEntries));
        return;
    }
    const WatchAddressParse parsed = ParseWatchAddress(address);
    if (!parsed.ok) {
        result.skipped.append(QStringLiteral("%1: %2").arg(where, parsed.error));
        return;
    }
    QString error;
    const std::optional<NoiseRules> noise = NoiseRules::fromPatterns(rules, error);
    // One refused rule drops the plan with its address, rather than importing it with fewer rules
    // than the file gave.
    if (!noise) {
        result.skipped.append(
            QStringLiteral("%1: %2: %3").arg(where, WatchAddressText(address), error));
        return;
    }
    result.entries.append({parsed.address, *noise});
}

} // namespace

bool isOpml(const QString &path)
{
    return path.endsWith(QLatin1String(".opml"), Qt::CaseInsensitive);
}

// Noise rules have no place in this form, so a list saved and read back this way loses them. The
// heading starts with #, which importPlain skips.
QByteArray exportPlain(const QList<WatchedPlan> &plans)
{
    QByteArray text = "# Tolvane's watch list: one address a line\n";
    for (const WatchedPlan &plan : plans)
        text += plan.address + '\n';
    return text;
}

QByteArray exportOpml(const QList<WatchedPlan> &plans)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Declared before the root is started, so the prefix lands on opml and holds for the ignore
    // attributes of the outlines inside it.
    xml.writeNamespace(TolvaneNamespace, QStringLiteral("tolvane"));
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Tolvane watch list"));
    // RFC 822, as OPML asks, in English whatever the locale.
    xml.writeTextElement(QStringLiteral("dateCreated"),
        QLocale::c().toString(
            QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
    for (const WatchedPlan &plan : plans) {
        xml.writeEmptyElement(QStringLiteral("outline"));
        xml.writeAttribute(QStringLiteral("text"), WatchAddressText(plan.address));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("url"), addressUrl(plan));
        // One rule an attribute: a line end in an attribute is read back as a space.
        const QStringList rules = plan.noise.patterns();
        // XML forbids two attributes of one name in an element, so two rules become ignore1 and
        // ignore2.
        for (qsizetype i = 0; i < rules.size(); ++i)
            xml.writeAttribute(TolvaneNamespace, QStringLiteral("ignore%1").arg(i + 1), rules[i]);
    }
    // Also closes body and opml, which are still open here.
    xml.writeEndDocument();
    return out;
}

Parse importPlain(QByteArrayView text)
{
    Parse result;
    int number = 0;
    for (QByteArrayView line : PlanLines(text)) {
        ++number;
        line = line.trimmed();
        // Only a # at the start makes a comment; after an address it stays part of the text.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        addEntry(result, line, {}, QStringLiteral("line %1").arg(number));
    }
    return result;
}

// Looks at start tags whatever their depth, so plans inside folders are found as well.
Parse importOpml(QByteArrayView text)
{
    Parse result;
    QXmlStreamReader xml(text.toByteArray());
    int outlines = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("outline"))
            continue;
        ++outlines;
        const QXmlStreamAttributes attributes = xml.attributes();
        QString url = attributes.value(QLatin1String("url")).toString();
        // xmlUrl counts only when url is missing or empty; an outline with a web link in url is
        // passed over even if xmlUrl names a plan.
        if (url.isEmpty())
            url = attributes.value(QLatin1String("xmlUrl")).toString();
        // Folders of outlines and other programs' links are no plans.
        if (!url.startsWith(QLatin1String("finger://"), Qt::CaseInsensitive)
            && !url.startsWith(QLatin1String("gopher://"), Qt::CaseInsensitive))
            continue;
        QStringList rules;
        for (const QXmlStreamAttribute &attribute : attributes) {
            // The namespace is compared, not the prefix, and the number after ignore is not read:
            // rules keep the order they have in the file.
            if (attribute.namespaceUri() == TolvaneNamespace
                && attribute.name().startsWith(QLatin1String("ignore")))
                rules.append(attribute.value().toString());
        }
        // The text the user gave, where it names the same plan as the url.
        const QByteArray given = attributes.value(QLatin1String("text")).toString().toUtf8();
        const WatchAddressParse named = ParseWatchAddress(given);
        const WatchAddressParse linked = ParseWatchAddress(url.toUtf8());
        // Where the two disagree the url wins: a text of ann@a beside a url for ann at b imports
        // the url.
        const bool same = named.ok && linked.ok
            && named.address.target.user == linked.address.target.user
            && named.address.target.host == linked.address.target.host
            && named.address.target.port == linked.address.target.port;
        addEntry(
            result, same ? given : url.toUtf8(), rules, QStringLiteral("outline %1").arg(outlines));
        if (result.entries.size() >= MaxEntries)
            break;
    }
    // atEnd turns true on an XML error, so a broken file ends the loop early and the entries read
    // before the break are kept.
    if (xml.hasError())
        result.skipped.append(QStringLiteral("line %1: the rest is not OPML: %2")
                                  .arg(xml.lineNumber())
                                  .arg(xml.errorString()));
    return result;
}

std::optional<Parse> readFile(const QString &path, QString &error)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(QFile::encodeName(path), true, error);
    if (!bytes)
        return std::nullopt;
    if (bytes->size() > MaxFileBytes) {
        error = QStringLiteral("it is larger than %1 MB").arg(MaxFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    return isOpml(path) ? importOpml(*bytes) : importPlain(*bytes);
}

bool writeFile(const QString &path, const QList<WatchedPlan> &plans, QString &error)
{
    return saveFile(path, isOpml(path) ? exportOpml(plans) : exportPlain(plans), error);
}

bool saveFile(const QString &path, const QByteArray &content, QString &error)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info
    {
    };
    // lstat looks at a link itself, not at its target. Only ENOENT leads to making a file; another
    // error, such as a folder that may not be searched, ends here.
    if (::lstat(encoded.constData(), &info) != 0) {
        if (errno != ENOENT) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        switch (CreateNewFile(path, content, error)) {
        case NewFileResult::Created:
            return true;
        case NewFileResult::Exists:
            // Something took the name after the lstat; it was never judged by the checks below, so
            // it is not overwritten.
            error = QStringLiteral("a file of that name appeared meanwhile");
            return false;
        case NewFileResult::Failed:
            return false;
        }
        return false;
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        error = QStringLiteral("it is not a regular file");
        return false;
    }
    if (!mayReplaceFile(encoded, info)) {
        error = QStringLiteral("it may not be replaced");
        return false;
    }
    if (!replaceFileAtomically(encoded, info, content)) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace WatchExchange
