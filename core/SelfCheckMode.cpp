#include "core/SelfCheckMode.h"

#include "client/FingerAddress.h"
#include "client/SelfCheck.h"
#include "core/CommandLine.h"
#include "core/OwnServerCheck.h"
#include "core/Settings.h"
#include "core/TIniFile.h"
#include "platform/SocketsLib.h"
#include "platform/UserMessages.h"
#include "sockets/ClientSocket.h"
#include "sockets/SockErrors.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The outcome of reading an address: plan is complete only when ok is true, and error belongs to
// the failed case.
struct CheckTarget
{
    bool ok = false;
    QString error;
    SelfCheckPlan plan;
};

bool isAddressLiteral(const QByteArray &text, int family)
{
    // Sixteen bytes hold an IPv6 address, so the buffer is large enough for either family.
    uint8_t address[16];
    return !text.contains('\0') && SocketsLib::inet_pton(family, text.constData(), address) == 1;
}

ShortText literalOf(const SocketsLib::HostAddress &address)
{
    if (address.family == SocketsLib::AF_INET6_FAMILY) {
        uint8_t bytes[16];
        std::memcpy(bytes, address.bytes, 16);
        return SocketsLib::inet_ntop6(bytes);
    }
    uint32_t ipv4 = 0;
    // The four bytes are copied in the order they are stored, without a cast that could break
    // alignment rules.
    std::memcpy(&ipv4, address.bytes, 4);
    return SocketsLib::inet_ntoa(ipv4);
}

// Every address of host, in the resolver's order without repeats (the check
// asks each for the same answer): a literal as it stands. The look-up waits on the event loop; no window
// exists in this mode.
QList<SelfCheckTarget> resolve(const ShortText &host, uint16_t port, QString *error)
{
    QByteArray text = host.bytes();
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.mid(1, text.size() - 2);
    if (isAddressLiteral(text, SocketsLib::AF_INET_FAMILY)
        || isAddressLiteral(text, SocketsLib::AF_INET6_FAMILY))
        return {SelfCheckTarget {ShortText(text), port}};
    QList<SelfCheckTarget> targets;
    try {
        TClientSocket resolver;
        for (const SocketsLib::HostAddress &address : resolver.LookupHostAddresses(host, 0)) {
            const ShortText literal = literalOf(address);
            const bool seen = std::any_of(targets.begin(), targets.end(),
                [&](const SelfCheckTarget &target) { return target.address == literal; });
            if (!seen && targets.size() < SelfCheck::MaxTargets)
                targets.append(SelfCheckTarget {literal, port});
        }
    } catch (const ESockError &failure) {
        *error = failure.message().toDisplayString();
    }
    return targets;
}

// ADDRESS: [name@]host[:port], or a finger:// address.
CheckTarget planForAddress(const QByteArray &argument, int timeOutMs)
{
    CheckTarget result;
    const bool url = isFingerUrl(argument);
    // The parser is given an @ in every address that is no URL, so "example.org:7979" becomes
    // "@example.org:7979", a request without a name.
    const QByteArray text = url || argument.contains('@') ? argument : '@' + argument;
    const FingerAddressParse parsed = ParseFingerAddress(text);
    if (!parsed.ok) {
        result.error = parsed.error;
        return result;
    }
    ShortText host = parsed.address.host;
    uint16_t port = parsed.address.port;
    // Outside a URL the port is still part of the host text. Splitting "example.org:7979" gives
    // port 7979; without a port the parser's own value stays.
    if (!url) {
        const HostPortParse split = SplitHostPort(host);
        if (!split.ok) {
            result.error = split.error;
            return result;
        }
        host = split.host;
        port = split.port.value_or(port);
    }
    if (host.isEmpty()) {
        result.error = QStringLiteral("No host given: write the address as [name@]host[:port].");
        return result;
    }
    result.plan.targets = resolve(host, port, &result.error);
    if (result.plan.targets.isEmpty())
        return result;
    result.plan.name = parsed.address.user;
    result.plan.nameOrigin = parsed.address.user.isEmpty() ? QStringLiteral("no name was given")
                                                           : QStringLiteral("the name given");
    // The host is kept as the user gave it, not as the address it resolved to.
    result.plan.publicHost = host.toDisplayString();
    result.plan.timeOutMs = timeOutMs;
    result.ok = true;
    return result;
}

void printRow(const SelfCheckRow &row)
{
    UserMessages::printText(stdout, row.line() + u'\n');
    // Output to a pipe or file is buffered in blocks; flushing shows each row while the check is
    // still running.
    std::fflush(stdout);
}

QJsonObject jsonOf(const SelfCheckRow &row)
{
    return QJsonObject {{QStringLiteral("name"), row.name},
        {QStringLiteral("verdict"), row.verdictText()}, {QStringLiteral("level"), row.levelText()},
        {QStringLiteral("detail"), row.text}};
}

// The whole list at the end: what a script reads is one JSON document.
void printJson(const QJsonArray &rows)
{
    // Written as UTF-8 whatever the locale: JSON is UTF-8.
    const QByteArray bytes = QJsonDocument(rows).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int runSelfCheckMode(int argc, char **argv, const CommandLine &line)
{
    QCoreApplication application(argc, argv);

    const TIniFile settings(Settings::findFile());
    // Without a bound a silent server would hold the check for ever.
    const int timeOutMs = std::max(
        line.timeoutSeconds ? *line.timeoutSeconds * 1000 : Settings::readTimeOutMs(settings),
        1000);
    SelfCheckPlan plan;
    if (line.checkAddress.isEmpty()) {
        plan = OwnServerCheck::planFromSettings(settings, timeOutMs);
    } else {
        CheckTarget target = planForAddress(line.checkAddress, timeOutMs);
        if (!target.ok) {
            UserMessages::ShowMessage(target.error);
            if (line.json)
                printJson({});
            return SelfCheck::NothingAnswers;
        }
        plan = std::move(target.plan);
    }
    plan.hostile = line.hostile;

    int status = SelfCheck::NothingAnswers;
    QJsonArray rows;
    SelfCheck check(plan);
    QTimer::singleShot(0, &check, [&] {
        UserMessages::guarded([&] {
            check.start(
                [&](const SelfCheckRow &row) {
                    if (line.json)
                        rows.append(jsonOf(row));
                    else
                        printRow(row);
                },
                [&](int result) {
                    status = result;
                    QCoreApplication::exit(result);
                });
        });
    });
    QCoreApplication::exec();
    if (line.json)
        printJson(rows);
    return status;
}
