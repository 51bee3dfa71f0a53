/*
 * Swaps the application's translators as a pair, one for Qt's texts and one for the program's own.
 * Both old ones go before the locale is examined, so switching to English also clears them.
 */
#include "window/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Compiled in by qt_add_translations under its resource prefix.
const QString OwnTranslationsPath = QStringLiteral(":/i18n");

struct Installed
{
    std::unique_ptr<QTranslator> own;
    std::unique_ptr<QTranslator> qt;
};

Installed &installed()
{
    static Installed translators;
    return translators;
}

void remove(std::unique_ptr<QTranslator> &translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

std::unique_ptr<QTranslator> load(
    const QLocale &locale, const QString &name, const QString &directory)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), directory))
        return nullptr;
    // The application stores only the pointer, so the caller must keep the returned object alive
    // while its texts are needed.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace

bool installTranslations(const QLocale &locale)
{
    Installed &current = installed();
    remove(current.own);
    remove(current.qt);
    // The program's texts are English as they stand.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C)
        return false;
    // Qt searches the most recently installed translator first, so the program's own texts, loaded
    // second, win over Qt's.
    current.qt = load(
        locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    current.own = load(locale, QStringLiteral("tolvane"), OwnTranslationsPath);
    return current.own != nullptr;
}
