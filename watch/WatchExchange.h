#pragma once

#include "watch/NoiseRules.h"
#include "watch/WatchAddress.h"
#include "watch/WatchStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The watch list in and out of files: plain text (one address a line, "#"
// starts a comment) or OPML 2.0 when the file's name ends in ".opml" (one
// outline per plan, its finger:// or gopher:// address in url, its noise
// rules in an attribute of Tolvane's own namespace). What is read comes from
// anywhere, so it is bounded (MaxFileBytes, MaxEntries) and every address
// and rule goes through the rules of --watch and --ignore.
namespace WatchExchange {

constexpr qsizetype MaxFileBytes = 4 * 1024 * 1024;
constexpr int MaxEntries = 10000;

struct Entry
{
    WatchAddress address;
    NoiseRules noise;
};

struct Parse
{
    QList<Entry> entries;
    QStringList skipped; // each: where, the text, and why
};

bool isOpml(const QString &path);

QByteArray exportPlain(const QList<WatchedPlan> &plans);
QByteArray exportOpml(const QList<WatchedPlan> &plans);
Parse importPlain(QByteArrayView text);
Parse importOpml(QByteArrayView text);

// The file's text by its name's kind; none, with error, when it can not be
// read or is larger than MaxFileBytes.
std::optional<Parse> readFile(const QString &path, QString &error);
// Writes plans to path in the kind its name says (replaced whole, never
// written through a link); false with error on failure.
bool writeFile(const QString &path, const QList<WatchedPlan> &plans, QString &error);

// Replaces or makes the file at path with content, whole or not at all.
bool saveFile(const QString &path, const QByteArray &content, QString &error);

} // namespace WatchExchange
