#pragma once

#include <QString>

// Where the pictures compiled into the program are found. Linking
// tolvane_resources is all that is needed: the resource data registers itself
// at start, so no Q_INIT_RESOURCE call is required.
namespace ResourcePaths {

// The program's icon, 256 by 256; Qt scales it for window decorations.
inline QString programIcon()
{
    return QStringLiteral(":/icons/tolvane.png");
}

// The about box picture, 120 by 150: twice its 60 by 75 frame.
inline QString aboutPicture()
{
    return QStringLiteral(":/images/about.png");
}

} // namespace ResourcePaths
