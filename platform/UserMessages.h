#pragma once

#include "platform/ShortText.h"

#include <cstdio>
#include <exception>
#include <functional>

// The program's one way of telling the user something. The window installs a
// sink that shows a modal message box; headless modes write to standard error;
// tests install a recorder so that nothing blocks on a modal box.
namespace UserMessages {

using MessageSink = std::function<void(const QString &text)>;
// Answers true for OK, false for Cancel.
using ConfirmSink = std::function<bool(const QString &caption, const QString &text)>;

// What to do with changes not yet saved.
enum class SaveChoice { Save, Discard, Cancel };
using SaveChoiceSink = std::function<SaveChoice(const QString &caption, const QString &text)>;

// Installs a sink and returns the one it replaces.
MessageSink setMessageSink(MessageSink sink);
ConfirmSink setConfirmSink(ConfirmSink sink);
SaveChoiceSink setSaveChoiceSink(SaveChoiceSink sink);

// The plain message box: the text, one OK button, no icon.
void ShowMessage(const ShortText &text);
void ShowMessage(const QString &text);

// The system's OK/Cancel box (only the close confirmation uses it).
bool ConfirmOkCancel(const QString &caption, const QString &text);

// The box that asks about unsaved changes: Save, Discard or Cancel. Without
// a sink the answer is Cancel, which loses nothing.
SaveChoice AskSaveChanges(const QString &caption, const QString &text);

// Writes text to a terminal stream in the locale's encoding, as is; the
// headless modes' help, version and --init lines go this way, as do messages
// without a window.
void printText(std::FILE *stream, const QString &text);

// A line that tells what happened without asking anything of the user (what
// a peer did to one connection): standard error, at most once per 10 s for
// the same text, never a box, in the window as well.
void ShowNotice(const QString &text);

// The mark of an exception that tells what a peer did, not something the
// user must act on: the guard shows it as a notice.
class PeerFault
{
public:
    virtual ~PeerFault() = default;
};

// The standard display of an exception nobody else caught: a notice for a
// PeerFault, else a message.
void ShowException(const std::exception &error);

// Runs f and keeps any exception from unwinding into the Qt event loop: every
// slot, event handler and timer callback that can throw goes through here.
template<typename F> void guarded(F &&f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowMessage(QStringLiteral("Unknown exception"));
    }
}

} // namespace UserMessages
