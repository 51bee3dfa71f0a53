#include "window/ReplyFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

bool isInstalled(const QString &family)
{
    return !family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// The desktop's fixed-pitch font; where the desktop names none (no desktop
// theme), the font the system's font configuration calls monospace.
QFont fixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

} // namespace

QFont ReplyFont(const ShortText &faceName, int16_t pointSize)
{
    const QString family = faceName.toDisplayString();
    QFont font = isInstalled(family) ? QFont(family) : fixedPitchFont();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    // "Monospace" and the like are aliases: name the face they stand for, and
    // its style ("Book", say), so a font dialog finds both in its lists.
    const QFontInfo drawn(font);
    font.setFamily(drawn.family());
    font.setStyleName(drawn.styleName());
    return font;
}

ShortText ReplyFontNameAfterChoice(
    const ShortText &configured, const QFont &inUse, const QFont &chosen)
{
    if (chosen.family().compare(inUse.family(), Qt::CaseInsensitive) == 0)
        return configured;
    return ShortText::fromString(chosen.family());
}
