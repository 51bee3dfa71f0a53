/*
 * Passes reply bytes through the optional filter to the descriptor; the first failed write sets
 * m_failed, after which nothing more is written.
 */
#include "client/TerminalOutput.h"

#include "platform/PosixIo.h"
#include "platform/UserMessages.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

TerminalOutput::TerminalOutput(std::FILE *out, bool raw)
    : m_out(out)
    , m_filter(!raw && isatty(fileno(out))
              ? std::make_optional<TerminalFilter>(TerminalFilter::localeEncoding())
              : std::nullopt)
{ }

bool TerminalOutput::write(QByteArrayView bytes)
{
    // The filtered bytes are a temporary that lives until the full expression ends, so the view
    // stays valid throughout writeBytes().
    return writeBytes(m_filter ? QByteArrayView(m_filter->feed(bytes)) : bytes);
}

bool TerminalOutput::finish()
{
    return m_filter ? writeBytes(m_filter->finish()) : !m_failed;
}

bool TerminalOutput::writeBytes(QByteArrayView bytes)
{
    if (m_failed)
        return false;
    if (writeAll(fileno(m_out), bytes))
        return true;
    m_failed = true;
    UserMessages::ShowMessage(QStringLiteral("The reply could not be written: ")
        + QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}
