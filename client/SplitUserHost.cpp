/*
 * Walks the text once; a flag, not a position, decides where each byte goes.
 */
#include "client/SplitUserHost.h"

UserHost SplitUserHost(const ShortText &text)
{
    UserHost parts;
    bool inHost = false;
    for (const char c : text.bytes()) {
        if (c == '@')
            inHost = true;
        else if (inHost)
            parts.host += c;
        else
            parts.user += c;
    }
    return parts;
}
