/*
 * Gives the links that FindReplyLinks reports in each block one shared character format, and
 * redraws them when its colour changes.
 */
#include "window/ReplyHighlighter.h"

#include "client/ReplyLinks.h"

ReplyHighlighter::ReplyHighlighter(QTextDocument *document, const QColor &linkColour)
    : QSyntaxHighlighter(document)
{
    m_link.setForeground(linkColour);
    m_link.setFontUnderline(true);
}

void ReplyHighlighter::setLinkColour(const QColor &linkColour)
{
    // Returning early matters because rehighlight goes through the whole document again.
    if (m_link.foreground().color() == linkColour)
        return;
    m_link.setForeground(linkColour);
    rehighlight();
}

void ReplyHighlighter::highlightBlock(const QString &text)
{
    // Most lines hold no colon at all: they cost one scan.
    if (!text.contains(u':'))
        return;
    for (const ReplyLink &link : FindReplyLinks(text))
        setFormat(int(link.start), int(link.length), m_link);
}
