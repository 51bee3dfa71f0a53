#pragma once

#include <QLocale>

// Installs the window's translations for locale: the program's own texts
// (compiled in) and Qt's for its standard dialogs and buttons (from Qt's
// translations directory). In an English or C locale nothing is installed
// and every text stays the program's own. Returns whether the program's own
// translation was found. Installing again replaces what was installed.
bool installTranslations(const QLocale &locale = QLocale::system());
