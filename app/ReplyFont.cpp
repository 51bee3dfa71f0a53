/*
 * Holds one shared font, made on the first call and changeable by callers.
 */
#include "app/ReplyFont.h"

QFont &ReplyFont()
{
    static QFont font;
    return font;
}
