#include "client/FingerQuery.h"
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "tst_peers.h"
#include "tst_windowsupport.h"
#include "window/MainLayout.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"
#include "window/Uoptions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

// The window as a person meets it: where the keyboard starts, what Enter does
// wherever the focus is, what typing sends, and the first picture under a
// window manager. Keys go to the widget that has the focus, as from a real
// keyboard. Run both on the offscreen platform and on an X desktop with a
// window manager; the frame cases need the latter.
namespace {

// Shown, and holding the keyboard. A Wayland compositor alone decides which
// window is active, and one without a keyboard (headless weston) activates
// none; there the window is made active from inside, as the compositor does
// when a keyboard enters it.
bool waitUntilActive(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return QTest::qWaitForWindowActive(window)
            && QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000);
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    if (!window->isActiveWindow()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
    return window->isActiveWindow();
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The control that holds the focus, seen from the window: an editable box
// has it in its line edit.
QWidget *focusedControl(const TForm1 &form)
{
    QWidget *widget = focused();
    for (QComboBox *box : {form.CBHost, form.CBUser})
        if (widget == box->lineEdit())
            return box;
    return widget;
}

void press(Qt::Key key)
{
    QVERIFY(focused());
    QTest::keyClick(focused(), key);
}

void type(const QString &text)
{
    QVERIFY(focused());
    QTest::keyClicks(focused(), text);
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typedQueryIsSentAsTyped();
    void enterWhereverTheFocusIs_data();
    void enterWhereverTheFocusIs();
    void fingerLinkStartThenEnter();
    void outerSizeAndFirstLayout();
    void messagesCarryTheNameStarted();
    void setupOpensAndTakesKeys();

private:
    void writeIni(const QByteArray &content);
    void startWindow(TForm1 &form, const QList<QByteArray> &arguments = {});
    QByteArray hostWithPort() const;

    std::optional<FreshUser> m_user;
    std::unique_ptr<FingerFixture> m_server;
    QStringList m_messages;
};

void TestDesktop::init()
{
    m_user.emplace();
    QVERIFY(m_user->isValid());
    m_messages.clear();
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    m_server = std::make_unique<FingerFixture>();
    m_server->reply = "Login: ann\r\n";
    QVERIFY(m_server->listen());
    // Longer names that a completion would offer for what the cases type.
    writeIni("[parameters]\n[pointers]\nhost0=" + hostWithPort() + "0\nuser0=annabel\n");
}

void TestDesktop::cleanup()
{
    m_server.reset();
    UserMessages::setMessageSink({});
    m_user.reset();
}

void TestDesktop::writeIni(const QByteArray &content)
{
    QVERIFY(m_user->writeSettings(content));
}

QByteArray TestDesktop::hostWithPort() const
{
    return "127.0.0.1:" + QByteArray::number(m_server->port());
}

void TestDesktop::startWindow(TForm1 &form, const QList<QByteArray> &arguments)
{
    form.FormCreate(arguments);
    QVERIFY(form.isVisible());
    QVERIFY(waitUntilActive(&form));
}

// Start, Enter at once, host, Tab, user, Enter: the request is what was typed
// while the history holds longer names that begin with it.
void TestDesktop::typedQueryIsSentAsTyped()
{
    TForm1 form;
    startWindow(form);
    QCOMPARE(focusedControl(form), form.CBHost);
    const QSignalSpy fingerClicks(form.BFinger, &QPushButton::clicked);

    // Enter at once presses Finger, which does nothing without a host.
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(fingerClicks.size(), 1, 2000);
    QVERIFY(form.isVisible());
    QVERIFY(m_messages.isEmpty());

    type(QString::fromLatin1(hostWithPort()));
    press(Qt::Key_Tab);
    QCOMPARE(focusedControl(form), form.CBUser);
    type(QStringLiteral("ann"));
    QCOMPARE(form.CBHost->currentText(), QString::fromLatin1(hostWithPort()));
    QCOMPARE(form.CBUser->currentText(), QStringLiteral("ann"));
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(fingerClicks.size(), 2, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, QList<QByteArray> {"ann\r\n"}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(form.EMemo->lines().line(0), ShortText("Login: ann\r"));
    // The history keeps the host as typed, port and all.
    QCOMPARE(form.CBHost->findText(QString::fromLatin1(hostWithPort()), Qt::MatchExactly), 10);
    QVERIFY(m_messages.isEmpty());
    form.close();
}

void TestDesktop::enterWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("pressed");
    QTest::newRow("host box") << QStringLiteral("CBHost") << QStringLiteral("finger");
    QTest::newRow("user box") << QStringLiteral("CBUser") << QStringLiteral("finger");
    QTest::newRow("memo box") << QStringLiteral("CBMemo") << QStringLiteral("finger");
    QTest::newRow("reply area") << QStringLiteral("EMemo") << QStringLiteral("finger");
    QTest::newRow("Finger button") << QStringLiteral("BFinger") << QStringLiteral("finger");
    QTest::newRow("Options button") << QStringLiteral("BOptions") << QStringLiteral("options");
    QTest::newRow("Exit button") << QStringLiteral("BExit") << QStringLiteral("exit");
}

// Enter presses Finger, except on another button, which it presses instead.
void TestDesktop::enterWhereverTheFocusIs()
{
    QFETCH(QString, control);
    QFETCH(QString, pressed);
    TForm1 form;
    startWindow(form);
    // Tab goes round the controls from the host box to the one of this case.
    auto *target = form.findChild<QWidget *>(control);
    QVERIFY(target);
    for (int i = 0; i < 10 && focusedControl(form) != target; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focusedControl(form), target);

    // No options dialog was made here: the Options button's press shows nothing.
    const QSignalSpy fingerClicks(form.BFinger, &QPushButton::clicked);
    const QSignalSpy optionsClicks(form.BOptions, &QPushButton::clicked);
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(
        fingerClicks.size() + optionsClicks.size() > 0 || !form.isVisible(), 2000);
    QCOMPARE(fingerClicks.size(), pressed == QLatin1String("finger") ? 1 : 0);
    QCOMPARE(optionsClicks.size(), pressed == QLatin1String("options") ? 1 : 0);
    QCOMPARE(form.isVisible(), pressed != QLatin1String("exit"));
    form.close();
}

// A finger: link start runs its query; Enter then asks again and the
// keyboard is in the host box, ready for typing.
void TestDesktop::fingerLinkStartThenEnter()
{
    TForm1 form;
    startWindow(form, {"finger://" + hostWithPort() + "/ann"});
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests.size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    QCOMPARE(focusedControl(form), form.CBHost);
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests, (QList<QByteArray> {"ann\r\n", "ann\r\n"}), 5000);
    QVERIFY(form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form.BFinger->isEnabled(), 5000);
    press(Qt::Key_End);
    type(QStringLiteral("x"));
    // The host box shows the address's port.
    QCOMPARE(form.CBHost->currentText(), QString::fromLatin1(hostWithPort() + "x"));
    QVERIFY(m_messages.isEmpty());
    form.close();
}

// Under a window manager the whole window, frame included, is 587 by 348, and
// the controls stand where a resize to that size puts them.
void TestDesktop::outerSizeAndFirstLayout()
{
    TForm1 form;
    startWindow(form);
    QTest::qWait(50);
    if (form.frameGeometry().size() == form.size())
        QSKIP("No window manager: the window has no frame (the offscreen platform)");
    QTRY_COMPARE_WITH_TIMEOUT(
        form.frameGeometry().size(), QSize(TForm1::CreationWidth, TForm1::CreationHeight), 3000);

    const QList<QWidget *> controls {form.Label1, form.Label2, form.Label3, form.CBHost,
        form.CBUser, form.CBMemo, form.EMemo, form.BExit, form.BOptions, form.BAbout, form.BFinger};
    const auto places = [&] {
        QList<QRect> rects;
        for (QWidget *control : controls)
            rects << control->geometry();
        return rects;
    };
    const QList<QRect> first = places();

    MainLayoutInput input;
    input.windowWidth = int16_t(TForm1::CreationWidth);
    input.windowHeight = int16_t(TForm1::CreationHeight);
    input.labelHeight = int16_t(form.Label1->height());
    input.hostHeight = int16_t(form.CBHost->height());
    input.userHeight = int16_t(form.CBUser->height());
    input.memoHeight = int16_t(form.CBMemo->height());
    const std::optional<MainLayout> layout = computeMainLayout(input);
    QVERIFY(layout);
    const auto rect
        = [](const ControlPlace &at) { return QRect(at.left, at.top, at.width, at.height); };
    // The reply area and the buttons as the outer size places them, with no
    // band left blank under the buttons.
    QCOMPARE(first[6], rect(layout->EMemo));
    QCOMPARE(first[7], rect(layout->BExit));
    QCOMPARE(first[10], rect(layout->BFinger));

    const QSize clientSize = form.size();
    form.resize(clientSize + QSize(30, 30));
    QTRY_COMPARE_WITH_TIMEOUT(form.size(), clientSize + QSize(30, 30), 3000);
    QVERIFY(places() != first);
    form.resize(clientSize);
    QTRY_COMPARE_WITH_TIMEOUT(form.size(), clientSize, 3000);
    QCOMPARE(places(), first);
    form.close();
}

// tolvane starts its window from a second file; a message must still carry the
// name the user started, as every message of the program does.
void TestDesktop::messagesCarryTheNameStarted()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window runs as a program of its own");
    // No settings file anywhere: the first thing shown is a message.
    QFile::remove(m_user->settingsPath());
    QProcess window;
    window.setWorkingDirectory(m_user->path());
    window.start(QStringLiteral(TOLVANE_BINARY), {});
    QVERIFY(window.waitForStarted(5000));
    const auto titles = [] {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        return tree.waitForFinished(5000) ? tree.readAllStandardOutput() : QByteArray();
    };
    QByteArray seen;
    for (int i = 0; i < 100 && !seen.contains("\"tolvane\": ("); ++i) {
        QTest::qWait(50);
        seen = titles();
    }
    window.kill();
    window.waitForFinished(5000);
    QVERIFY2(seen.contains("\"tolvane\": ("), seen.constData());
    QVERIFY(!seen.contains("\"tolvane-window\":"));
}

// Enter on Options opens Setup over the window; typing reaches its fields and
// Escape closes it again.
void TestDesktop::setupOpensAndTakesKeys()
{
    TForm1 form;
    startWindow(form);
    FOptions = new TFOptions(&form);
    const auto forget = qScopeGuard([] { FOptions = nullptr; });
    for (int i = 0; i < 10 && focusedControl(form) != form.BOptions; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focusedControl(form), form.BOptions);

    bool seen = false;
    int typed = 0;
    // Enter's click may come queued: the work starts once Setup shows.
    QTimer whileOpen;
    whileOpen.setInterval(10);
    connect(&whileOpen, &QTimer::timeout, FOptions, [&] {
        if (!FOptions->isVisible())
            return;
        whileOpen.stop();
        seen = waitUntilActive(FOptions);
        FOptions->SpinEdit1->setFocus();
        if (!seen || focused() != FOptions->SpinEdit1)
            return;
        FOptions->SpinEdit1->selectAll();
        type(QStringLiteral("9"));
        typed = FOptions->SpinEdit1->value();
        press(Qt::Key_Escape);
    });
    whileOpen.start();
    // Nothing may keep the test waiting on the modal loop.
    QTimer::singleShot(10000, FOptions, [] { FOptions->done(QDialog::Rejected); });
    const QSignalSpy optionsClicks(form.BOptions, &QPushButton::clicked);
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(optionsClicks.size(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!whileOpen.isActive() && !FOptions->isVisible(), 12000);
    QVERIFY(seen);
    QCOMPARE(typed, 9);
    QVERIFY(!FOptions->isVisible());
    QVERIFY(form.isVisible());
    form.close();
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
