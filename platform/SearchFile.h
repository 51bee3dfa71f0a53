#pragma once

#include <QString>
#include <QStringList>

// Finds a file by its bare name along the program's search path and returns
// its full path, or an empty text when no directory holds it. The order is
// the working directory, $XDG_CONFIG_HOME/tolvane (normally ~/.config/tolvane),
// each $XDG_CONFIG_DIRS entry + /tolvane (normally /etc/xdg/tolvane), the
// directory of the tolvane program (also for its window part, installed apart
// from it), then each directory of PATH. A file that belongs to neither the
// running user nor root, or that its group or others can write, is passed over
// with a message naming it, and the search goes on.
QString SearchFile(const QString &name);

// The directories SearchFile looks in, in order (tests and the README use it).
QStringList searchDirectories();

// The user's settings directory for the program: $XDG_CONFIG_HOME/tolvane,
// normally ~/.config/tolvane; the second place SearchFile looks in.
QString userConfigDirectory();

// The user's data directory for the program: $XDG_DATA_HOME/tolvane, normally
// ~/.local/share/tolvane. It is the default server directory.
QString defaultServerDirectory();
