/*
 * One bad byte sequence turns the whole text, not only that part, into Latin-1.
 */
#include "platform/ShortText.h"

#include <QStringDecoder>

QString ShortText::displayString(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}
