#pragma once

#include <QString>

// Where the pictures compiled into the program are found. Asking for a path
// registers the compiled pictures first, which also makes the linker keep them
// when they come from a static library.
namespace ResourcePaths {

// The program's icon, 256 by 256; Qt scales it for window decorations.
QString programIcon();

// The about box picture, 120 by 150: twice its 60 by 75 frame.
QString aboutPicture();

} // namespace ResourcePaths
