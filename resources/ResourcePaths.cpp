/*
 * Hands out the resource paths of two pictures, each only after the compiled resources are
 * registered; a function-local static runs that registration once, even with concurrent callers.
 */
#include "resources/ResourcePaths.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCompiledPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(tolvane);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace ResourcePaths {

QString programIcon()
{
    registerCompiledPictures();
    return QStringLiteral(":/icons/tolvane.png");
}

QString aboutPicture()
{
    registerCompiledPictures();
    return QStringLiteral(":/images/about.png");
}

} // namespace ResourcePaths
