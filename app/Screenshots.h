#pragma once

#include <QString>

// Draws the main window and the about box, filled with sample content, into
// directory/screenshot-main.png and directory/screenshot-about.png. Touches no
// settings, server directory or log. Returns the exit status.
int renderScreenshots(const QString &directory);
