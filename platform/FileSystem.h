#pragma once

#include <QString>

// Makes sure the directory exists, creating missing parents outermost first.
// A trailing "/" is ignored. False when it cannot be created (or a file of
// that name is in the way).
bool ForceDirectories(const QString &path);
