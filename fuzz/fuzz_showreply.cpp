// ShowReply fed arbitrary blocks, checked against the line rules written out
// a second time in their plainest form.
#include "client/ReplyView.h"
#include "fuzz/FuzzCheck.h"
#include "platform/ControlNotation.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

constexpr size_t LineLimit = 255;

struct ReferenceView
{
    std::vector<std::string> lines;

    void showReply(const std::string &block)
    {
        if (lines.size() >= 200)
            lines = {" ", "I can not insert new lines !!!", "Warning: Buffer cleared !!!", " "};
        if (lines.empty())
            lines.emplace_back();
        if (lines.back().size() == LineLimit)
            lines.emplace_back();
        for (const char b : block) {
            if (b == '\n')
                lines.emplace_back();
            else if (lines.back().size() == LineLimit)
                lines.emplace_back(1, b);
            else
                lines.back() += b;
        }
    }
};

void checkDisplayLine(const ShortText &line)
{
    const QString shown = ReplyView::displayLine(line);
    // At most four characters for one byte (\x9B for a Latin-1 C1 control,
    // \xFF for a stray byte; <U+202E> stands for three).
    FUZZ_CHECK(shown.size() <= 4 * line.size());
    for (const QChar c : shown) {
        // Nothing of the reply can move the cursor, clear the screen, break
        // the line, reorder it or hide in it.
        FUZZ_CHECK(c == u'\t' || !needsControlNotation(c.unicode()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    ReplyView view;
    ReferenceView reference;
    QList<ShortText> before;
    qsizetype firstChanged = -1;
    QObject context;
    QObject::connect(&view, &ReplyView::linesChanged, &context,
        [&firstChanged](qsizetype first) { firstChanged = first; });

    while (input.remaining_bytes() > 0) {
        // A few blocks start with whole screens' worth of line feeds, so the
        // 200-line rule is reached within short inputs.
        const int lineFeeds = input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 120) : 0;
        std::string block(size_t(lineFeeds), '\n');
        block += input.ConsumeRandomLengthString(ReplyView::MaxBlock - lineFeeds);
        before = view.lines();
        firstChanged = -1;
        view.ShowReply(block.data(), int(block.size()));
        reference.showReply(block);

        FUZZ_CHECK(size_t(view.lineCount()) == reference.lines.size());
        for (qsizetype i = 0; i < view.lineCount(); ++i) {
            FUZZ_CHECK(view.line(i).size() <= qsizetype(LineLimit));
            FUZZ_CHECK(view.line(i).bytes().toStdString() == reference.lines[size_t(i)]);
        }
        // The lines before the one the signal names are untouched.
        FUZZ_CHECK(firstChanged >= 0 && firstChanged <= view.lineCount());
        for (qsizetype i = 0; i < firstChanged; ++i)
            FUZZ_CHECK(i < before.size() && before.at(i) == view.line(i));
        for (qsizetype i = firstChanged; i < view.lineCount(); ++i)
            checkDisplayLine(view.line(i));
    }
    // A count outside 0 to 2000 is held inside it.
    const std::string big(ReplyView::MaxBlock + 10, 'x');
    const qsizetype count = view.lineCount();
    view.ShowReply(big.data(), -5);
    view.ShowReply(big.data(), int(big.size()));
    FUZZ_CHECK(view.lineCount() >= 1 && view.lineCount() <= count + 10);
    return 0;
}
