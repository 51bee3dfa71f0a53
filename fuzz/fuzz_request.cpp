// The server's request handling, as its read handler runs it: reads of any
// size in any split, the plan file chosen and opened, one log line written per
// completed request.
#include "fuzz/FuzzCheck.h"
#include "server/ConnectionLog.h"
#include "server/ConnectionTable.h"
#include "server/DirectoryHandle.h"
#include "server/RequestReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// A server directory with a few plan files, and a plan beside it that no
// request may reach.
struct Fixture
{
    // Canonical, so checkOpenedInsideServerDir can compare it byte for byte with an opened plan's
    // folder.
    QByteArray serverDir;
    QByteArray logPath;

    Fixture()
    {
        const QString root = QDir::tempPath() + QStringLiteral("/tolvane-fuzz-request-")
            + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(root + QStringLiteral("/srv"));
        const auto write = [](const QString &path) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("plan\r\n");
        };
        write(root + QStringLiteral("/secret.pln"));
        // By the path rule in checkPlanPath, an empty name leads to ".pln".
        for (const char *name : {"joe.pln", "defaults.pln", ".pln", "a b.pln", "x*.pln"})
            write(root + QStringLiteral("/srv/") + QLatin1String(name));
        // Resolved only after mkpath: canonicalFilePath is empty for a path that does not exist.
        serverDir = QFile::encodeName(QFileInfo(root + QStringLiteral("/srv")).canonicalFilePath());
        logPath = QFile::encodeName(root) + "/tolvane.log";
    }
};

const Fixture &fixture()
{
    // Built on the first input and reused by later ones, which therefore share one log path.
    static const Fixture f;
    return f;
}

bool isControl(char c)
{
    // Where char is signed, 0xE9 would be -23 and count as a control character without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

void checkPlanPath(const ConnectionSlot &slot, const ShortText &serverPath)
{
    const ShortText name = RequestReader::PlanName(slot.Request);
    const QByteArray &path = slot.PlanPath.bytes();
    if (path.isEmpty())
        return;
    // A server path ending in a slash gives a double one ("/srv//joe.pln"). As the whole name must
    // be there, a path that is too long has to be left empty, not cut.
    FUZZ_CHECK(path == serverPath.bytes() + '/' + name.bytes() + ".pln");
    FUZZ_CHECK(path.size() <= ShortText::MaxLength);
    for (const char c : name.bytes())
        FUZZ_CHECK(!isControl(c) && c != '/' && c != '\\' && c != ':');
}

void checkOpenedInsideServerDir(const ConnectionSlot &slot)
{
    // The canonical parent has links and ".." resolved, so a plan reached through "../secret"
    // would show the outer folder here.
    const QString path = QFile::decodeName(slot.PlanPath.bytes());
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absoluteDir().canonicalPath());
    FUZZ_CHECK(parent == fixture().serverDir);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const ShortText serverPath(fixture().serverDir + (input.ConsumeBool() ? "/" : ""));
    const ShortText peer(QByteArray::fromStdString(input.ConsumeRandomLengthString(300)));

    // A fixed clock makes the log depend on the input alone.
    ConnectionLog log([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 1)); });
    FUZZ_CHECK(log.open(ShortText(fixture().logPath)));
    ConnectionSlot slot;
    DirectoryHandle directory;
    QByteArray everything;
    int completed = 0;

    // Picking a length uses up input even when it picks 0, so the loop ends. The slot is not reset
    // after a completed request: later reads add to the same text.
    while (input.remaining_bytes() > 0) {
        const ShortText received(QByteArray::fromStdString(
            input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(0, 255))));
        everything += received.bytes();
        const bool complete = RequestReader::appendReceived(slot.Request, received);
        FUZZ_CHECK(slot.Request.bytes() == everything.left(ShortText::MaxLength));
        // The end of this read decides, not the stored request: "joe\nx" is incomplete, while a
        // read ending in a line feed completes even a request already full.
        FUZZ_CHECK(complete == (!received.isEmpty() && received.back() == '\n'));
        if (!complete)
            continue;

        ++completed;
        slot.prepareAnswer(serverPath);
        checkPlanPath(slot, serverPath);
        log.writeRequestLine(peer, RequestReader::PlanName(slot.Request));
        if (slot.openPlan(directory))
            checkOpenedInsideServerDir(slot);
    }
    // Both are closed before the log is read back, so no line is still waiting in a buffer.
    slot.Plan.close();
    log.close();

    QFile file(QFile::decodeName(fixture().logPath));
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Exactly one line per completed request, whatever the peer and the request held.
    FUZZ_CHECK(written.count('\n') == completed);
    FUZZ_CHECK(written.count('\r') == completed);
    for (const QByteArray &line : written.split('\n')) {
        // The extra one leaves room for the carriage return, which the split at line feeds keeps.
        // The piece after the last line feed is empty.
        FUZZ_CHECK(line.size() <= ShortText::MaxLength + 1);
        FUZZ_CHECK(line.isEmpty() || line.startsWith("Connection from "));
    }
    return 0;
}
