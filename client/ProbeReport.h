#pragma once

#include "client/SelfCheck.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ProbeConnection;

// The words of the self-check's rows: what a probe's connection showed, said
// the same way in every row.
namespace ProbeReport {

// Bytes in double quotes, in the reply view's notation.
QString quoted(QByteArrayView bytes);
// Milliseconds as seconds: "1.5 s".
QString seconds(int ms);
// The first line of an answer, shortened, quoted.
QString firstLine(const QByteArray &answer);
QString bytesText(qint64 count);
bool answeredAndClosed(const ProbeConnection &probe);
// What became of a probe that was not answered and closed, as the rest of a
// sentence that begins with the request.
QString whatWentWrong(const ProbeConnection &probe, int timeOutMs);
// "answered (20 bytes, "first line") and closed by the server in 3 ms".
QString answeredText(const ProbeConnection &probe);
bool isIpv6(const SelfCheckTarget &target);
// "IPv4 127.0.0.1", "IPv6 ::1".
QString familyName(const SelfCheckTarget &target);

} // namespace ProbeReport
