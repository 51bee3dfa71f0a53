#pragma once

#include "client/TerminalFilter.h"

#include <QByteArrayView>

#include <cstdio>
#include <optional>

// What a terminal mode prints from the network: through the TerminalFilter
// when out is a terminal (unless raw), written straight to the descriptor,
// so that an output left non-blocking by whoever started the program loses
// nothing. When out takes no more (a full disk, a pipe whose reader has
// gone) the message is shown once and everything after it is dropped.
class TerminalOutput
{
public:
    TerminalOutput(std::FILE *out, bool raw);

    // False once out has failed.
    bool write(QByteArrayView bytes);
    // What the filter still holds (a CR, a lead byte), at the end.
    bool finish();
    bool failed() const { return m_failed; }

private:
    bool writeBytes(QByteArrayView bytes);

    std::FILE *m_out;
    std::optional<TerminalFilter> m_filter;
    bool m_failed = false;
};
