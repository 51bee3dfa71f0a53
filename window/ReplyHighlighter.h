#pragma once

#include <QSyntaxHighlighter>

// Draws the addresses of a reply as links: underlined in the palette's link
// colour. Only the drawing changes; the text stays the reply's.
class ReplyHighlighter : public QSyntaxHighlighter
{
public:
    explicit ReplyHighlighter(QTextDocument *document, const QColor &linkColour);

    // A new palette (the desktop switched to a dark theme, say): the links
    // already drawn take its colour too.
    void setLinkColour(const QColor &linkColour);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_link;
};
