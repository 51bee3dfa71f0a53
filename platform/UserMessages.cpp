#include "platform/UserMessages.h"

#include "platform/RepeatedMessages.h"

#include <cstdio>
#include <mutex>

namespace UserMessages {

namespace {

// Without a window the messages go to a terminal or a journal, where a reset
// by every client of a busy server would bury everything else.
void writeToStandardError(const QString &text)
{
    static std::mutex mutex;
    static RepeatedMessages repeats;
    const std::lock_guard lock(mutex);
    const std::optional<QString> line = repeats.admit(text, RepeatedMessages::Clock::now());
    if (!line)
        return;
    printText(stderr, *line + u'\n');
    std::fflush(stderr);
}

MessageSink &messageSink()
{
    static MessageSink sink = writeToStandardError;
    return sink;
}

ConfirmSink &confirmSink()
{
    // Without a window nobody can answer; going on is the safe default.
    static ConfirmSink sink = [](const QString &, const QString &) { return true; };
    return sink;
}

SaveChoiceSink &saveChoiceSink()
{
    static SaveChoiceSink sink;
    return sink;
}

} // namespace

void printText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

MessageSink setMessageSink(MessageSink sink)
{
    MessageSink old = std::move(messageSink());
    messageSink() = sink ? std::move(sink) : MessageSink(writeToStandardError);
    return old;
}

ConfirmSink setConfirmSink(ConfirmSink sink)
{
    ConfirmSink old = std::move(confirmSink());
    confirmSink() = std::move(sink);
    return old;
}

SaveChoiceSink setSaveChoiceSink(SaveChoiceSink sink)
{
    SaveChoiceSink old = std::move(saveChoiceSink());
    saveChoiceSink() = std::move(sink);
    return old;
}

void ShowMessage(const ShortText &text)
{
    ShowMessage(text.toDisplayString());
}

void ShowMessage(const QString &text)
{
    // A copy, so that a sink replaced while its box is open stays alive.
    MessageSink sink = messageSink();
    sink(text);
}

bool ConfirmOkCancel(const QString &caption, const QString &text)
{
    ConfirmSink sink = confirmSink();
    return sink ? sink(caption, text) : true;
}

SaveChoice AskSaveChanges(const QString &caption, const QString &text)
{
    SaveChoiceSink sink = saveChoiceSink();
    return sink ? sink(caption, text) : SaveChoice::Cancel;
}

void ShowNotice(const QString &text)
{
    writeToStandardError(text);
}

void ShowException(const std::exception &error)
{
    if (dynamic_cast<const PeerFault *>(&error)) {
        ShowNotice(ShortText(error.what()).toDisplayString());
        return;
    }
    ShowMessage(ShortText(error.what()));
}

} // namespace UserMessages
