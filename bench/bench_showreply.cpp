// Appending a long reply must cost time in proportion to its length: this
// feeds replies of growing size, in 2000-byte blocks, to the line model alone
// and to the window's reply area (one block per turn of the event loop, as
// reads arrive), and prints the time per megabyte.
#include "client/ReplyView.h"
#include "window/ReplyMemo.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray makeReply(qsizetype size, bool withLineFeeds)
{
    QByteArray reply;
    reply.reserve(size);
    const QByteArray line
        = "Login: ann    Name: Ann Example    Directory: /home/ann    Shell: /bin/sh\r\n";
    while (reply.size() < size) {
        if (withLineFeeds)
            reply += line;
        else
            reply += 'x';
    }
    reply.truncate(size);
    return reply;
}

double feed(ReplyView &view, const QByteArray &reply, bool turnLoop)
{
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < reply.size(); at += ReplyView::MaxBlock) {
        const int count = int(qMin<qsizetype>(ReplyView::MaxBlock, reply.size() - at));
        view.ShowReply(reply.constData() + at, count);
        if (turnLoop)
            QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::printf("%-22s %8s %10s %10s\n", "case", "MB", "ms", "ms per MB");
    for (const bool withLineFeeds : {true, false}) {
        for (const int megabytes : {5, 10, 20}) {
            const QByteArray reply = makeReply(qsizetype(megabytes) * 1000 * 1000, withLineFeeds);
            const char *shape = withLineFeeds ? "lines" : "no line feeds";

            ReplyView model;
            const double modelMs = feed(model, reply, false);
            std::printf(
                "model, %-15s %8d %10.1f %10.2f\n", shape, megabytes, modelMs, modelMs / megabytes);

            TReplyMemo memo;
            memo.resize(566, 216);
            memo.show();
            double memoMs = feed(memo.lines(), reply, true);
            QElapsedTimer last;
            last.start();
            memo.refresh();
            memoMs += double(last.nsecsElapsed()) / 1e6;
            std::printf(
                "EMemo, %-15s %8d %10.1f %10.2f\n", shape, megabytes, memoMs, memoMs / megabytes);
        }
    }
    return 0;
}
