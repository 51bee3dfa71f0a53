/*
 * Runs the watch controller, its window and the main form against a finger server on the loopback
 * address, and checks what the user would see, what is stored and how often the server was asked.
 * init() gives each case a fresh user directory, a fake systemctl and sinks that collect messages
 * in members. Most cases then take a controller with one plan and a stored first reply, change the
 * server's reply and ask for a check. They wait for the connection count to rise, then for the
 * round to end, and only then look at the results.
 */
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "tst_peers.h"
#include "tst_windowsupport.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"
#include "window/WatchController.h"
#include "window/WatchedPlansLauncher.h"
#include "window/WatchedPlansWindow.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <optional>

namespace {

// The background of the diff line that reads text.
QColor lineBackground(QPlainTextEdit *view, const QString &text)
{
    // Compares whole lines, so the text has to include the diff's leading "+" or "-". An invalid
    // colour means that no line has this text yet, which lets a caller poll until the diff is
    // drawn.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == text)
            return block.blockFormat().background().color();
    }
    return {};
}

} // namespace

// The Watched Plans window and the main window's way into it, against a
// loopback server, with a watch list of the case's own.
class TestWatchedPlans : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changeShownMarkedAndSeen();
    void diffColoursFollowThePalette_data();
    void diffColoursFollowThePalette();
    void checksWaitForTheUsersQuery();
    void periodicCheckAndNotificationOptIn();
    void watchThisPlanFromTheReply();
    void watchThisPlanAfterARefusedQuery();
    void changeOfThePlanShownIsSeenInTheActiveWindow();
    void checkNowKeepsTheFocus();
    void closeKeys_data();
    void closeKeys();
    void controlsAreNamed();
    void historyComparesAnyTwoVersions();
    void keepCheckingSwitchesTheUserUnits();
    void keepCheckingUnavailableWithoutSystemd();

private:
    // A controller whose list watches the fixture's ann with its baseline "old".
    std::unique_ptr<TWatchController> watchedController();
    bool waitForRound(TWatchController &controller);

    // Optional, like the path below, because one test object runs all the cases: init() builds
    // both anew and cleanup() drops them.
    std::optional<FreshUser> m_user;
    // PATH leads to a systemctl of the test's own.
    std::optional<SavedEnvironment> m_path;
    // A case may drop the server early to have its port refuse connections.
    std::unique_ptr<FingerFixture> m_server;
    QWidget m_parent;
    // What the controller is told when it asks whether a query of the user's own is running. The
    // callback reads the member each time, so a case can switch it in the middle of a round.
    bool m_userQuery = false;
    // Filled by the sinks and the notifier. Several cases end by checking that no message came up.
    QStringList m_messages;
    QStringList m_notes;
    QStringList m_questions;
    // The reply the confirm sink gives to each question; false stands for Cancel.
    bool m_answer = true;
    // In the form user@host:port, which is also how the list shows and stores the plan.
    QByteArray m_address;
    // Written to the settings file by init() and later compared byte for byte, to show that the
    // watch options don't end up there.
    static constexpr const char *Settings = "[parameters]\ntimeout=2\n";
    // Keeps its calls, and whether the timer is on, beside itself.
    static constexpr const char *FakeSystemctl
        = "#!/bin/sh\n"
          "here=\"$(dirname \"$0\")\"\n"
          "echo \"$*\" >>\"$here/calls\"\n"
          "case \"$2\" in\n"
          "is-enabled)\n"
          "    if [ -f \"$here/no-bus\" ]; then echo 'Failed to connect to bus: No medium found' "
          ">&2; exit 1; fi\n"
          "    if [ -f \"$here/on\" ]; then echo enabled; exit 0; fi\n"
          "    echo disabled; exit 1 ;;\n"
          "enable) touch \"$here/on\" ;;\n"
          "disable) rm -f \"$here/on\" ;;\n"
          "esac\n";
};

// Runs before each case, and so before each data row too. A QVERIFY that fails here keeps the case
// itself from running.
void TestWatchedPlans::init()
{
    m_user.emplace();
    QVERIFY(m_user->isValid());
    // Has to be set up before qputenv() below changes PATH.
    m_path.emplace({"PATH"});
    // A systemctl of the test's own: the user's real units are never touched.
    QVERIFY(QDir(m_user->path()).mkdir(QStringLiteral("bin")));
    QFile systemctl(m_user->filePath(QStringLiteral("bin/systemctl")));
    QVERIFY(systemctl.open(QIODevice::WriteOnly));
    systemctl.write(FakeSystemctl);
    // Closed before anything can run it, so that the whole script is on disk.
    systemctl.close();
    // Without the execute bit the search through PATH would pass over this file and go on to the
    // system's own systemctl.
    QVERIFY(systemctl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // In front, so that this systemctl is found first. The rest of PATH stays, because the script
    // itself needs dirname, touch and rm.
    qputenv(
        "PATH", QFile::encodeName(m_user->filePath(QStringLiteral("bin"))) + ':' + qgetenv("PATH"));
    QVERIFY(m_user->writeSettings(Settings));
    m_messages.clear();
    m_notes.clear();
    m_userQuery = false;
    // The sinks outlive the case unless replaced, and they capture this object; cleanup()
    // therefore sets empty ones.
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_questions.clear();
    m_answer = true;
    UserMessages::setConfirmSink([this](const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
    m_server = std::make_unique<FingerFixture>();
    QVERIFY(m_server->listen());
    // The baseline of every plan watched here. Later replies mostly change the last line only,
    // which keeps the expected diffs short.
    m_server->reply = "one\ntwo\nold\n";
    m_address = "ann@127.0.0.1:" + QByteArray::number(m_server->port());
}

// Undoes init() in reverse order, and runs after a failed case as well. Resetting the server is
// harmless when the case has already done so.
void TestWatchedPlans::cleanup()
{
    m_server.reset();
    UserMessages::setMessageSink({});
    UserMessages::setConfirmSink({});
    m_path.reset();
    m_user.reset();
}

bool TestWatchedPlans::waitForRound(TWatchController &controller)
{
    // Also true at once when no round has started. After asking for a check, a caller should
    // therefore first wait for something only that check brings about, such as one more
    // connection.
    return QTest::qWaitFor([&] { return !controller.checking(); }, 10000);
}

// Watching the address starts a first check by itself, and its reply becomes the baseline. The
// count must reach exactly 1, so this has to come before any other connection to the server. A
// timeout gives null, which the callers test: QVERIFY returns without a value and can't be used in
// a function that returns one.
std::unique_ptr<TWatchController> TestWatchedPlans::watchedController()
{
    auto controller = std::make_unique<TWatchController>(
        &m_parent, [this] { return m_userQuery; }, [] { return 3000; });
    // Leaves the unique_ptr as the only owner, rather than sharing the controller with the parent
    // widget.
    controller->setParent(nullptr);
    // Kept as "summary|body", so that one comparison covers both parts of a notification.
    controller->setNotifier([this](const QString &summary, const QString &body, qint64) {
        m_notes << summary + u'|' + body;
    });
    controller->watch(m_address);
    if (!QTest::qWaitFor(
            [&] { return m_server->connections == 1 && !controller->checking(); }, 10000))
        return nullptr;
    return controller;
}

// Follows one change from the mark in the list, through the diff and the whole reply, to the end
// of the watch. The launcher is declared after the controller it refers to, so it is destroyed
// first.
void TestWatchedPlans::changeShownMarkedAndSeen()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QVERIFY(window);
    QTRY_COMPARE(window->PlanList->count(), 1);
    QCOMPARE(window->PlanList->item(0)->text(), QString::fromLatin1(m_address));

    m_server->reply = "one\ntwo\nnew\n";
    window->CheckNowButton->click();
    // The connection count shows that the round has begun. Waiting for its end alone could succeed
    // before the click has had any effect.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
    QTRY_COMPARE(
        window->PlanList->item(0)->text(), QStringLiteral("* ") + QString::fromLatin1(m_address));
    QVERIFY(window->PlanList->item(0)->font().bold());

    // Selecting the row is what counts as looking: it shows the diff and takes the mark away.
    window->PlanList->setCurrentRow(0);
    QTRY_VERIFY(window->DiffView->toPlainText().contains(QStringLiteral("+new")));
    QCOMPARE(
        window->DiffView->toPlainText(), QStringLiteral("@@ -1,3 +1,3 @@\n one\n two\n-old\n+new"));
    // Looked at: no longer marked, here and in the list itself.
    QCOMPARE(window->PlanList->item(0)->text(), QString::fromLatin1(m_address));
    QVERIFY(!controller->store()->plans().front().unseen);

    // The button switches between the diff and the whole reply, so the second click below brings
    // the diff back.
    window->CurrentReplyButton->click();
    QTRY_COMPARE(window->DiffView->toPlainText(), QStringLiteral("one\ntwo\nnew"));
    // In the view's own text colour, not in that of the hunk line before it.
    const QTextCharFormat replyFormat
        = window->DiffView->document()->begin().begin().fragment().charFormat();
    // A format without a foreground of its own is drawn in the palette's text colour, so either
    // case is right.
    QVERIFY(!replyFormat.hasProperty(QTextFormat::ForegroundBrush)
        || replyFormat.foreground().color() == window->DiffView->palette().color(QPalette::Text));
    window->CurrentReplyButton->click();
    // Seen, the last change is still what the diff shows.
    QTRY_VERIFY(window->DiffView->toPlainText().contains(QStringLiteral("-old\n+new")));

    // Asked first: Cancel keeps it and its versions.
    m_answer = false;
    // With m_answer false the plan must survive the question. The same click with true then
    // removes it from both the window and the store.
    window->StopWatchingButton->click();
    QTRY_COMPARE(m_questions.size(), 1);
    QVERIFY2(m_questions.front().contains(QString::fromLatin1(m_address)),
        qPrintable(m_questions.front()));
    QCOMPARE(controller->store()->plans().size(), 1);
    m_answer = true;
    window->StopWatchingButton->click();
    QTRY_COMPARE(window->PlanList->count(), 0);
    QVERIFY(controller->store()->plans().isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void TestWatchedPlans::diffColoursFollowThePalette_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(0xee, 0xee, 0xee);
}

// The lightness check at the end depends on the row. Black text has lightness 0, so both
// backgrounds must be above 0.5; text of 0xee has 238/255, about 0.93, so they must be below about
// 0.43. Fixed colours could not meet both.
void TestWatchedPlans::diffColoursFollowThePalette()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    const auto controller = watchedController();
    QVERIFY(controller);
    m_server->reply = "one\ntwo\nnew\n";
    // Checked before the window exists, so the change is already stored when the window first
    // reads the list.
    controller->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    // Set before the row is selected, so that the diff is drawn with the colours under test.
    window->setPalette(palette);
    QTRY_COMPARE(window->PlanList->count(), 1);
    window->PlanList->setCurrentRow(0);
    QTRY_VERIFY(lineBackground(window->DiffView, QStringLiteral("+new")).isValid());
    const QColor added = lineBackground(window->DiffView, QStringLiteral("+new"));
    const QColor removed = lineBackground(window->DiffView, QStringLiteral("-old"));
    QVERIFY(removed.isValid());
    QVERIFY(added != removed);
    QVERIFY(added.greenF() > added.redF());
    QVERIFY(removed.redF() > removed.greenF());
    // The text stays readable on both: far lighter or darker than its background.
    for (const QColor &background : {added, removed})
        QVERIFY2(
            qAbs(background.lightnessF() - text.lightnessF()) > 0.5, qPrintable(background.name()));
}

// A check asked for during the user's own query is put off, not dropped: the round stays open and
// goes on when the query is over.
void TestWatchedPlans::checksWaitForTheUsersQuery()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    m_userQuery = true;
    controller->checkNow();
    // A fixed wait, since the point is that nothing happens; there is no event to poll for.
    QTest::qWait(1500);
    QCOMPARE(m_server->connections, 1);
    QVERIFY(controller->checking());
    // Nothing else is called here: the controller has to notice by itself that the way is free.
    m_userQuery = false;
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
}

// Both options are off at first, and a change found while notifications are off is not announced.
// Values below the minimum are raised, so the 5 set here becomes 15, as the stored setting shows.
void TestWatchedPlans::periodicCheckAndNotificationOptIn()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    QCOMPARE(controller->checkMinutes(), 0);
    QVERIFY(!controller->notifies());
    m_server->reply = "changed\n";
    controller->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
    QVERIFY(m_notes.isEmpty());

    controller->setNotifies(true);
    controller->setCheckMinutes(5);
    QCOMPARE(controller->checkMinutes(), TWatchController::MinCheckMinutes);
    // The reply is compared with "old", the last version looked at, not with the "changed" found
    // in between. That is why "one" is not among the added lines. Of the four that are, the
    // notification has the first three, with markup escaped and the escape character written as
    // ^[.
    m_server->reply = "one\nchanged <b>again</b> & \x1b[2J\n2\n3\n4\n";
    controller->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(m_notes.size(), 1, 10000);
    // The first three lines added since the user last looked, as plain text.
    QCOMPARE(m_notes.front(),
        QString::fromLatin1(m_address)
            + QStringLiteral(
                " changed its plan|changed &lt;b&gt;again&lt;/b&gt; &amp; ^[[2J\n2\n3"));
    // Kept in the watch list, not in a settings file.
    WatchStore reopened;
    // Read through a second store object, so the values must have been written out and not just
    // kept in the controller.
    QCOMPARE(reopened.setting(QStringLiteral("checkminutes")), QStringLiteral("15"));
    QCOMPARE(reopened.setting(QStringLiteral("notify")), QStringLiteral("1"));
    QFile ini(m_user->settingsPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray(Settings));
    QVERIFY(!QFile::exists(m_user->filePath(QStringLiteral("c/tolvane/tolvane.ini"))));
}

// The form's own query makes the first connection and watching makes the second, since a newly
// watched plan is checked at once. The URL from the command line is stored in the short
// user@host:port form.
void TestWatchedPlans::watchThisPlanFromTheReply()
{
    TForm1 form;
    form.FormCreate({"finger://127.0.0.1:" + QByteArray::number(m_server->port()) + "/ann"});
    // The button being enabled again marks the end of the query; the count rules out the moment
    // before it began.
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled() && m_server->connections == 1, 5000);
    QVERIFY(form.EMemo->WatchAction->isEnabled());
    QCOMPARE(form.EMemo->WatchAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    form.EMemo->WatchAction->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    // The store may not be there yet, so the pointer is tested before each look at the plans.
    QTRY_VERIFY(form.WatchList->store() && !form.WatchList->store()->plans().isEmpty());
    QCOMPARE(form.WatchList->store()->plans().front().address, m_address);
    QVERIFY(waitForRound(*form.WatchList));
    // The first reply is a baseline and no change, so it must not be marked.
    QVERIFY(!form.WatchList->store()->plans().front().unseen);
    form.WatchedPlansAction->trigger();
    QTRY_VERIFY(form.WatchedPlans->window() && form.WatchedPlans->window()->isVisible());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

// The plan is watched all the same, and the window says in words that its
// check failed, before anyone selects it.
void TestWatchedPlans::watchThisPlanAfterARefusedQuery()
{
    // Read before the server goes away. With nothing listening on that port any more, both the
    // query and the check are refused.
    const uint16_t port = m_server->port();
    m_server.reset();
    TForm1 form;
    form.FormCreate({"finger://127.0.0.1:" + QByteArray::number(port) + "/ann"});
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 10000);
    // The refused query may have told the user something. Only messages that come from watching
    // the plan count below.
    m_messages.clear();
    form.EMemo->WatchAction->trigger();
    QTRY_VERIFY(form.WatchList->store() && !form.WatchList->store()->plans().isEmpty());
    QCOMPARE(form.WatchList->store()->plans().front().address,
        "ann@127.0.0.1:" + QByteArray::number(port));
    QVERIFY(waitForRound(*form.WatchList));
    // WatchedPlansAction is not triggered in this case: watching the plan has to bring up the
    // window by itself.
    QTRY_VERIFY(form.WatchedPlans->window() && form.WatchedPlans->window()->PlanList->count() == 1);
    QTRY_VERIFY(form.WatchedPlans->window()->PlanList->item(0)->text().endsWith(
        QStringLiteral("(check failed)")));
    QVERIFY(form.WatchedPlans->window()->PlanList->item(0)->toolTip().contains(
        QStringLiteral("The last check failed: ")));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

// A change to the selected plan counts as seen only while the window is active. Behind another
// window the diff is brought up to date, but the mark stays until the user returns.
void TestWatchedPlans::changeOfThePlanShownIsSeenInTheActiveWindow()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->PlanList->setCurrentRow(0);
    // Only the baseline is stored at this point, so there is nothing to compare it with.
    QTRY_VERIFY(window->DiffView->toPlainText().contains(QStringLiteral("No change")));

    // Checked with the window in front: shown, so seen.
    m_server->reply = "one\ntwo\nnew\n";
    window->CheckNowButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
    QTRY_VERIFY(window->DiffView->toPlainText().contains(QStringLiteral("-old\n+new")));
    QVERIFY(!controller->store()->plans().front().unseen);
    QCOMPARE(window->PlanList->item(0)->text(), QString::fromLatin1(m_address));

    // Checked behind another window: marked until the user comes back to it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_server->reply = "one\ntwo\nnewer\n";
    controller->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 3, 10000);
    QVERIFY(waitForRound(*controller));
    // The old side is "new" and not "old", because that version was seen in the step before.
    QTRY_VERIFY(window->DiffView->toPlainText().contains(QStringLiteral("-new\n+newer")));
    QVERIFY(controller->store()->plans().front().unseen);
    QCOMPARE(
        window->PlanList->item(0)->text(), QStringLiteral("* ") + QString::fromLatin1(m_address));
    // No row is selected again: becoming active is enough to mark the shown change as seen.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(!controller->store()->plans().front().unseen);
    QCOMPARE(window->PlanList->item(0)->text(), QString::fromLatin1(m_address));
}

// Qt moves the focus on when the widget that has it is disabled. If the button is disabled during
// a round, the focus must be back on it afterwards, or the next Space would press another control.
void TestWatchedPlans::checkNowKeepsTheFocus()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(window->CheckNowButton->hasFocus());
    QTest::keyClick(window->CheckNowButton, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 2, 10000);
    QVERIFY(waitForRound(*controller));
    QTRY_VERIFY(window->CheckNowButton->isEnabled());
    // Space again checks again; it must not turn the periodic check on.
    QVERIFY(window->CheckNowButton->hasFocus());
    // Sent to whatever has the focus, as a real key would be, and not to the button by name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, 3, 10000);
    QVERIFY(waitForRound(*controller));
    QVERIFY(!window->PeriodicCheckBox->isChecked());
    QCOMPARE(controller->checkMinutes(), 0);
}

void TestWatchedPlans::closeKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    // The platform's standard key for closing; the row's name is only a label.
    QTest::newRow("Ctrl+W") << QKeySequence(QKeySequence::Close);
}

void TestWatchedPlans::closeKeys()
{
    QFETCH(QKeySequence, keys);
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    // Shortcuts are matched only in the active window, so the keys would be lost if sent earlier.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, keys);
    QTRY_VERIFY(!window->isVisible());
}

void TestWatchedPlans::controlsAreNamed()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // What a screen reader says of each control the keyboard reaches.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A spin box's own line edit is the box to a screen reader.
        const bool spinBoxEdit = qobject_cast<QAbstractSpinBox *>(control->parentWidget());
        // Asks for visibility relative to the window, so controls hidden on purpose are left out.
        // Those that can't take the focus, such as plain labels, are skipped too.
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(window) || spinBoxEdit)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        // The class name in the failure message tells which control lacks a name.
        QVERIFY2(
            !accessible->text(QAccessible::Name).isEmpty(), control->metaObject()->className());
    }
}

void TestWatchedPlans::historyComparesAnyTwoVersions()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    for (const QByteArray &reply :
        {QByteArray("one\ntwo\nnew\n"), QByteArray("zero\none\ntwo\nnew\n")}) {
        m_server->reply = reply;
        // Taken anew for each reply, so the same wait works for every turn of the loop.
        const int before = m_server->connections;
        controller->checkNow();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections, before + 1, 10000);
        QVERIFY(waitForRound(*controller));
    }
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QTRY_COMPARE(window->PlanList->count(), 1);
    window->PlanList->setCurrentRow(0);
    // Three versions, newest first, and "nothing" to compare the first with.
    QTRY_COMPARE(window->ToVersionBox->count(), 3);
    QCOMPARE(window->FromVersionBox->count(), 4);
    // Each with its time to the second.
    QVERIFY2(window->ToVersionBox->itemText(0).count(u':') == 2,
        qPrintable(window->ToVersionBox->itemText(0)));
    // The versions run from newest to oldest: 0 starts with "zero", 1 ends in "new", 2 ends in
    // "old". From 2 to 1 is thus the change from "old" to "new".
    window->FromVersionBox->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test emits it.
    emit window->FromVersionBox->activated(2);
    window->ToVersionBox->setCurrentIndex(1);
    emit window->ToVersionBox->activated(1);
    QTRY_COMPARE(
        window->DiffView->toPlainText(), QStringLiteral("@@ -1,3 +1,3 @@\n one\n two\n-old\n+new"));
    // Leaves just the added lines, without hunk lines or plus signs.
    window->NewLinesBox->click();
    QTRY_COMPARE(window->DiffView->toPlainText(), QStringLiteral("new"));
    // The old side is still the baseline. The newest version adds "zero" at the top and "new" at
    // the end, so both lines are shown.
    window->ToVersionBox->setCurrentIndex(0);
    emit window->ToVersionBox->activated(0);
    QTRY_COMPARE(window->DiffView->toPlainText(), QStringLiteral("zero\nnew"));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

// The box can be used only once systemctl has answered, hence the waits for it to be enabled. The
// script keeps the state in a file: enable creates bin/on, disable removes it, and is-enabled
// reports what it finds.
void TestWatchedPlans::keepCheckingSwitchesTheUserUnits()
{
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QTRY_VERIFY(window->KeepCheckingBox->isEnabled());
    QVERIFY(!window->KeepCheckingBox->isChecked());
    window->KeepCheckingBox->click();
    QTRY_VERIFY(window->KeepCheckingBox->isEnabled() && window->KeepCheckingBox->isChecked());
    QVERIFY(QFile::exists(m_user->filePath(QStringLiteral("bin/on"))));
    window->KeepCheckingBox->click();
    QTRY_VERIFY(window->KeepCheckingBox->isEnabled() && !window->KeepCheckingBox->isChecked());
    QFile calls(m_user->filePath(QStringLiteral("bin/calls")));
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QByteArray called = calls.readAll();
    // The script logs one line of arguments per call. Matching up to the line break makes sure
    // that nothing follows the unit's name.
    QVERIFY2(called.contains("--user enable --now tolvane-watch.timer\n"), called.constData());
    QVERIFY2(called.contains("--user disable --now tolvane-watch.timer\n"), called.constData());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestWatchedPlans::keepCheckingUnavailableWithoutSystemd()
{
    // Must exist before the window first asks. The script then exits with 1, just as it does for a
    // disabled timer; only the error text tells the two apart.
    QFile noBus(m_user->filePath(QStringLiteral("bin/no-bus")));
    QVERIFY(noBus.open(QIODevice::WriteOnly));
    noBus.close();
    const auto controller = watchedController();
    QVERIFY(controller);
    WatchedPlansLauncher plans(*controller, &m_parent);
    plans.showWindow();
    TWatchedPlansWindow *window = plans.window();
    QTRY_VERIFY(window->KeepCheckingBox->toolTip().contains(
        QStringLiteral("No systemd user instance runs here")));
    QVERIFY(!window->KeepCheckingBox->isEnabled());
    // The window's own periodic check is still there.
    QVERIFY(window->PeriodicCheckBox->isEnabled());
}

// Makes a QApplication, which the widgets in these cases need.
QTEST_MAIN(TestWatchedPlans)
#include "tst_watchedplans.moc"
