#include "client/ProbeReport.h"

#include "client/ProbeConnection.h"
#include "platform/ControlNotation.h"

#include <QCoreApplication>

namespace ProbeReport {

using End = ProbeConnection::End;

QString quoted(QByteArrayView bytes)
{
    return u'"' + QString::fromUtf8(withControlNotation(bytes)) + u'"';
}

QString seconds(int ms)
{
    // Three significant digits without trailing zeros: 1500 gives "1.5 s", 10000 gives "10 s".
    return QString::number(double(ms) / 1000.0, 'g', 3) + QStringLiteral(" s");
}

QString firstLine(const QByteArray &answer)
{
    QByteArray line = answer.left(answer.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    // 45 bytes and three dots make 48 again. The cut comes before the control notation, so the
    // quoted text can still grow longer.
    if (line.size() > 48)
        line = line.left(45) + "...";
    return quoted(line);
}

QString bytesText(qint64 count)
{
    return count == 1 ? QCoreApplication::translate("SelfCheck", "1 byte")
                      : QCoreApplication::translate("SelfCheck", "%1 bytes").arg(count);
}

bool answeredAndClosed(const ProbeConnection &probe)
{
    return probe.end() == End::Closed && probe.receivedCount() > 0;
}

QString whatWentWrong(const ProbeConnection &probe, int timeOutMs)
{
    const qint64 got = probe.receivedCount();
    switch (probe.end()) {
    case End::Closed:
        return QCoreApplication::translate(
            "SelfCheck", "was closed by the server without an answer");
    case End::TimedOut:
        return got == 0
            ? QCoreApplication::translate("SelfCheck", "got no answer within %1 (silence)")
                  .arg(seconds(timeOutMs))
            : QCoreApplication::translate("SelfCheck",
                "was answered (%1) but the server did not close the connection within %2")
                  .arg(bytesText(got), seconds(timeOutMs));
    case End::Reset:
        return QCoreApplication::translate("SelfCheck", "was reset by the server after %1: %2")
            .arg(bytesText(got), probe.failure().toDisplayString());
    case End::ConnectFailed:
        return QCoreApplication::translate("SelfCheck", "could not connect: %1")
            .arg(probe.failure().toDisplayString());
    case End::TooLong:
        return QCoreApplication::translate("SelfCheck", "answered more than %1 without closing")
            .arg(bytesText(ProbeConnection::AnswerLimit));
    case End::OutOfMemory:
        return QCoreApplication::translate("SelfCheck", "could not be kept: out of memory");
    case End::Open:
        break;
    }
    return QCoreApplication::translate("SelfCheck", "did not end");
}

QString answeredText(const ProbeConnection &probe)
{
    return QCoreApplication::translate(
        "SelfCheck", "answered (%1, %2) and closed by the server in %3 ms")
        .arg(bytesText(probe.receivedCount()), firstLine(probe.received()))
        .arg(probe.elapsedMs());
}

bool isIpv6(const SelfCheckTarget &target)
{
    // IPv6 text holds colons, dotted IPv4 text none.
    return target.address.bytes().contains(':');
}

QString familyName(const SelfCheckTarget &target)
{
    return (isIpv6(target) ? QStringLiteral("IPv6 ") : QStringLiteral("IPv4 "))
        + target.address.toDisplayString();
}

} // namespace ProbeReport
