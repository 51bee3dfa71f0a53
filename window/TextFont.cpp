/*
 * Keeps one shared font, default-constructed on the first call.
 */
#include "window/TextFont.h"

QFont &TextFont()
{
    static QFont font;
    return font;
}
