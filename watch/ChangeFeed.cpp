/*
 * Turns a store's recent changes into an Atom document in memory; saving it is left to the caller.
 * current() takes the feed's id and the changes from the store, and atom() builds the document
 * from its arguments alone. Each entry's id is derived from the feed's, so a new feed id changes
 * them all.
 */
#include "watch/ChangeFeed.h"

#include "platform/ControlNotation.h"
#include "watch/PlanDiff.h"

#include <QFileInfo>
#include <QXmlStreamWriter>

namespace ChangeFeed {

namespace {

const QString FeedIdKey = QStringLiteral("feedid");

// RFC 3339 in UTC.
QString atomTime(const QDateTime &time)
{
    // In UTC, Qt::ISODate ends in Z: 14:00 at +02:00 gives 12:00:00Z.
    return time.toUTC().toString(Qt::ISODate);
}

QString urn(const QUuid &id)
{
    return QStringLiteral("urn:uuid:") + id.toString(QUuid::WithoutBraces);
}

QString plainText(const PlanChange &change)
{
    QByteArray text;
    // The notation is applied to each line before its LF is added, so the line ends stay real
    // ones.
    for (const QByteArrayView line : PlanLines(change.start))
        text += withControlNotation(line) + '\n';
    if (change.more)
        text += "...\n";
    return QString::fromUtf8(text);
}

} // namespace

QUuid feedId(WatchStore &store)
{
    // A missing or malformed setting parses as a null id, and a new id is then stored in its
    // place.
    const QUuid kept(store.setting(FeedIdKey));
    if (!kept.isNull())
        return kept;
    const QUuid made = QUuid::createUuid();
    store.setSetting(FeedIdKey, made.toString(QUuid::WithoutBraces));
    return made;
}

QByteArray atom(const QUuid &feed, const QList<PlanChange> &changes, const QDateTime &now)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    xml.writeStartElement(QStringLiteral("feed"));
    xml.writeTextElement(QStringLiteral("id"), urn(feed));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Tolvane: watched plans"));
    // The first change's time stands for the whole feed, so changes must come newest first.
    xml.writeTextElement(
        QStringLiteral("updated"), atomTime(changes.isEmpty() ? now : changes.front().at));
    xml.writeStartElement(QStringLiteral("author"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Tolvane"));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("Tolvane"));
    for (const PlanChange &change : changes) {
        xml.writeStartElement(QStringLiteral("entry"));
        // A version 5 id is a hash of its input: change 7 gets the same id at each rebuild, so
        // readers don't take it for a new entry.
        xml.writeTextElement(QStringLiteral("id"),
            urn(QUuid::createUuidV5(feed, QStringLiteral("change %1").arg(change.id))));
        xml.writeTextElement(QStringLiteral("title"),
            QStringLiteral("%1 changed its plan").arg(WatchAddressText(change.address)));
        xml.writeTextElement(QStringLiteral("updated"), atomTime(change.at));
        xml.writeStartElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
        xml.writeCharacters(plainText(change));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

QByteArray current(WatchStore &store)
{
    return atom(feedId(store), store.recentChanges(), QDateTime::currentDateTime());
}

QString pathBeside(const QString &listPath)
{
    // A relative listPath is resolved against the working directory.
    return QFileInfo(listPath).absolutePath() + QStringLiteral("/changes.atom");
}

} // namespace ChangeFeed
