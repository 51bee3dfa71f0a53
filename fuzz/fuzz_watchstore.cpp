// The watch store's handling of the replies a watched server sends: any bytes,
// in any number of fetches, are kept exactly (cut at the store's limit), a
// reply equal to the newest version adds none, at most MaxVersions are kept,
// and "changed" means what the diff of the two versions says.
#include "fuzz/FuzzCheck.h"
#include "watch/PlanDiff.h"
#include "watch/WatchAddress.h"
#include "watch/WatchStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// In a folder of the run's own: the store refuses a folder others may write.
QString storePath()
{
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("watch.sqlite"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString path = storePath();
    QFile::remove(path);
    WatchStore store(path);
    const std::optional<qint64> id
        = store.add(ParseWatchAddress("ann@example.org").address, QDateTime::currentDateTime());
    FUZZ_CHECK(id.has_value());

    QByteArray newest;
    bool newestCut = false;
    bool first = true;
    QDateTime at(QDate(2024, 5, 1), QTime(12, 0));
    for (int fetch = 0; fetch < 24 && input.remaining_bytes() > 0; ++fetch) {
        const QByteArray reply = QByteArray::fromStdString(input.ConsumeRandomLengthString(2048));
        const bool cut = input.ConsumeBool();
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            store.recordFailure(*id, QStringLiteral("Time out!"), at);
            continue;
        }
        at = at.addSecs(60);
        const RecordedReply recorded = store.recordReply(*id, reply, cut, at);
        const std::optional<PlanVersion> version = store.version(recorded.versionId);
        FUZZ_CHECK(version.has_value());
        FUZZ_CHECK(recorded.newVersion == (first || reply != newest || cut != newestCut));
        FUZZ_CHECK(version->reply == reply && version->cut == cut);
        if (!first)
            FUZZ_CHECK(recorded.changed == (recorded.newVersion && !SamePlanLines(newest, reply)));
        newest = reply;
        newestCut = cut;
        first = false;
        FUZZ_CHECK(store.versions(*id).size() <= WatchStore::MaxVersions);
    }
    return 0;
}
