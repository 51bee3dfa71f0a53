#include "client/ReplyRecord.h"
#include "window/KeyboardShortcutsWindow.h"
#include "window/PlanEditor.h"
#include "window/PlanEditorLauncher.h"
#include "window/RawBytesDialog.h"
#include "window/Umain.h"
#include "window/Uoptions.h"
#include "window/WatchController.h"
#include "window/WatchedPlansWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// "Keyboard Shortcuts" names every key the windows have, and F1 opens it
// once the key's handler has returned.
class TestShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyIsListed();
    void f1OpensTheListOnce();
};

namespace {

// The keys of a window: its actions' shortcuts and its buttons' mnemonics.
QList<QKeySequence> keysOf(const QWidget &window)
{
    QList<QKeySequence> keys;
    for (const QAction *action : window.findChildren<QAction *>())
        keys += action->shortcuts();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (!button->shortcut().isEmpty())
            keys += button->shortcut();
    return keys;
}

} // namespace

void TestShortcuts::everyKeyIsListed()
{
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
    QList<QKeySequence> listed;
    for (const TKeyboardShortcuts::Shortcut &row : TKeyboardShortcuts::shortcuts())
        listed += row.sequence;
    const QList<QKeySequence> all
        = keysOf(form) + keysOf(options) + keysOf(raw) + keysOf(plans) + keysOf(watched);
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
