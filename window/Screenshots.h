#pragma once

#include <QString>

// Draws the main window, the about box and the Setup dialog, filled with
// sample content, into directory/screenshot-main.png, screenshot-about.png and
// screenshot-setup.png. Touches no settings, server directory or log. Returns
// the exit status.
int renderScreenshots(const QString &directory);
