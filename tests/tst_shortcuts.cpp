#include "client/ReplyRecord.h"
#include "window/KeyboardShortcutsWindow.h"
#include "window/PlanEditor.h"
#include "window/PlanEditorLauncher.h"
#include "window/RawBytesDialog.h"
#include "window/ServerWindow.h"
#include "window/Translations.h"
#include "window/Umain.h"
#include "window/Uoptions.h"
#include "window/WatchController.h"
#include "window/WatchedPlansWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// "Keyboard Shortcuts" names every key the windows have, and F1 opens it
// once the key's handler has returned.
class TestShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void everyKeyIsListed_data();
    void everyKeyIsListed();
    void f1OpensTheListOnce();
};

namespace {

// The Alt keys of a window: its buttons' mnemonics and its labels', which
// move the focus to the label's control.
QList<QKeySequence> mnemonicsOf(const QWidget &window)
{
    QList<QKeySequence> keys;
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (!button->shortcut().isEmpty())
            keys += button->shortcut();
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->buddy() && !QKeySequence::mnemonic(label->text()).isEmpty())
            keys += QKeySequence::mnemonic(label->text());
    return keys;
}

// The keys of a window: its actions' shortcuts and its mnemonics.
QList<QKeySequence> keysOf(const QWidget &window)
{
    QList<QKeySequence> keys = mnemonicsOf(window);
    for (const QAction *action : window.findChildren<QAction *>())
        keys += action->shortcuts();
    return keys;
}

// An Alt letter twice in one window reaches only one of its controls.
bool mnemonicsAreDistinct(const QWidget &window)
{
    const QList<QKeySequence> mnemonics = mnemonicsOf(window);
    return QSet<QKeySequence>(mnemonics.cbegin(), mnemonics.cend()).size() == mnemonics.size();
}

} // namespace

void TestShortcuts::cleanup()
{
    installTranslations(QLocale::c());
}

void TestShortcuts::everyKeyIsListed_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    // The Alt letters of the German captions, not the English ones.
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE"));
}

void TestShortcuts::everyKeyIsListed()
{
    QFETCH(QLocale, locale);
    installTranslations(locale);
    TForm1 form;
    TKeyboardShortcuts::installOn(&form);
    TFOptions options;
    installPlanEditor(form, options);
    ReplyRecord record;
    TRawBytesDialog raw(record, nullptr);
    TPlanEditor plans(QDir::tempPath(), [] { return uint16_t(0); });
    // The watch list's store goes to a directory of the test's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    TWatchController watch(
        &form, [] { return false; }, [] { return 3000; });
    TWatchedPlansWindow watched(watch);
    TServerWindow server(nullptr);
    for (const QWidget *window :
        std::initializer_list<const QWidget *> {&form, &options, &raw, &plans, &watched, &server})
        QVERIFY2(mnemonicsAreDistinct(*window), qPrintable(window->objectName()));
    QList<QKeySequence> listed;
    for (const TKeyboardShortcuts::Shortcut &row : TKeyboardShortcuts::shortcuts())
        listed += row.sequence;
    const QList<QKeySequence> all = keysOf(form) + keysOf(options) + keysOf(raw) + keysOf(plans)
        + keysOf(watched) + keysOf(server);
    QVERIFY(all.size() >= 8);
    for (const QKeySequence &key : all)
        QVERIFY2(
            listed.contains(key), qPrintable(key.toString() + QStringLiteral(" is not listed")));
}

void TestShortcuts::f1OpensTheListOnce()
{
    QWidget window;
    QAction *f1 = TKeyboardShortcuts::installOn(&window);
    QCOMPARE(f1->shortcut(), QKeySequence(Qt::Key_F1));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    f1->trigger();
    QVERIFY(!window.findChild<TKeyboardShortcuts *>());
    QTRY_VERIFY(window.findChild<TKeyboardShortcuts *>());
    f1->trigger();
    QTest::qWait(50);
    QCOMPARE(window.findChildren<TKeyboardShortcuts *>().size(), 1);
    auto *list = window.findChild<TKeyboardShortcuts *>();
    QVERIFY(list->isVisible());
    QCOMPARE(list->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    QCOMPARE(list->table()->rowCount(), TKeyboardShortcuts::shortcuts().size());
}

QTEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
