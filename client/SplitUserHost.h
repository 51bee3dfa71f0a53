#pragma once

#include "platform/ShortText.h"

// A query text split at its first "@": the user part before it, the host part
// after it with every further "@" dropped ("ann@gate@x" gives "ann" and "gatex";
// a text without "@" is all user part).
struct UserHost
{
    ShortText user;
    ShortText host;
};

UserHost SplitUserHost(const ShortText &text);
