#pragma once

#include <QString>

// Draws the Setup dialog, filled with sample settings and a sample server
// directory made for the picture in the temporary directory, into path.
// Returns whether the picture was written.
bool saveSetupScreenshot(const QString &path);
