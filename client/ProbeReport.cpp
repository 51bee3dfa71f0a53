/*
 * Puts the state of a probe connection into the phrases that the self-check joins into its rows.
 * The two sentence makers split on answeredAndClosed(): answeredText() is for probes where it
 * holds, whatWentWrong() for the rest. The smaller functions supply the quoted bytes, counts,
 * times and address names, and nothing is kept between calls.
 */
#include "client/ProbeReport.h"

#include "client/ProbeConnection.h"
#include "platform/ControlNotation.h"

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

QString bytesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 byte")
                      : QString::number(count) + QStringLiteral(" bytes");
}

bool answeredAndClosed(const ProbeConnection &probe)
{
    return probe.end() == End::Closed && !probe.received().isEmpty();
}

// Closed can be worded as "without an answer" because a closed probe with bytes belongs to
// answeredText(). timeOutMs shows up only in the TimedOut texts.
QString whatWentWrong(const ProbeConnection &probe, int timeOutMs)
{
    const qsizetype got = probe.received().size();
    switch (probe.end()) {
    case End::Closed:
        return QStringLiteral("was closed by the server without an answer");
    case End::TimedOut:
        return got == 0 ? QStringLiteral("got no answer within ") + seconds(timeOutMs)
                + QStringLiteral(" (silence)")
                        : QStringLiteral("was answered (") + bytesText(got)
                + QStringLiteral(") but the server did not close the connection within ")
                + seconds(timeOutMs);
    case End::Reset:
        return QStringLiteral("was reset by the server after ") + bytesText(got)
            + QStringLiteral(": ") + probe.failure().toDisplayString();
    case End::ConnectFailed:
        return QStringLiteral("could not connect: ") + probe.failure().toDisplayString();
    case End::Open:
        break;
    }
    return QStringLiteral("did not end");
}

QString answeredText(const ProbeConnection &probe)
{
    return QStringLiteral("answered (") + bytesText(probe.received().size()) + QStringLiteral(", ")
        + firstLine(probe.received()) + QStringLiteral(") and closed by the server in ")
        + QString::number(probe.elapsedMs()) + QStringLiteral(" ms");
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
