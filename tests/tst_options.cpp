/*
 * Tests the setup dialog together with the main window, the settings file and the finger server it
 * controls. startWindow() writes a settings file, creates the window from it and hangs the global
 * FOptions below it; runOptions() then opens the dialog modally and runs a test's steps inside it.
 * What was applied is read from Program(), the timer, the server and the bytes of the file.
 * Settings, directories and port are made anew for each row, and init() and cleanup() put back the
 * process-wide state. Dialogs built without a main window serve for the layout and the list.
 */
#include "core/ProgramState.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "server/FingerServer.h"
#include "tst_savedenvironment.h"
#include "window/ReplyMemo.h"
#include "window/TextFont.h"
#include "window/Umain.h"
#include "window/Uoptions.h"
#include "window/UoptionsDirectoryList.h"
#include "window/UoptionsDriveBox.h"
#include "window/UoptionsFontDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

// The port the window's server listens on, picked free for each test.
uint16_t g_serverPort = 0;

// Listening on port 0 lets the system pick a free one. The probe closes on return, so the window's
// server can take the number; 0 reports failure, which init() checks.
uint16_t freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The values of the five keys the dialog writes; the rest of the file is fixed.
struct Parameters
{
    // Has no default, as it lies in the test's directory. The tests fill this struct by position,
    // so the order of the fields must stay: path, server switch, time-out, font name, font size.
    QByteArray serverPath;
    QByteArray fingerServer = "1";
    QByteArray timeOut = "5";
    QByteArray fontName = "Courier New";
    QByteArray fontSize = "8";
};

// A hand-kept settings file: comments, other sections, an unknown key, mixed
// letter case and line ends. A save may change the five values only.
QByteArray iniText(const Parameters &p)
{
    // The port is read from g_serverPort at the moment of the call, so a test that moves the
    // server has to update that variable before it compares. The time-out under [other] would show
    // a save that changed the key in the wrong section.
    return "; Tolvane settings, kept by hand\r\n"
           "[Pointers]\r\n"
           "host0=gate\r\n"
           "user0=ann\r\n"
           "\r\n"
           "[parameters]\r\n"
           "serverpath="
        + p.serverPath + "\r\nfingerserver=" + p.fingerServer + "\r\ntimeout=" + p.timeOut
        + "\r\nnote = kept as it stands \r\nfontname=" + p.fontName + "\nfontsize=" + p.fontSize
        + "\r\nserverport=" + QByteArray::number(g_serverPort) + "\r\nserveraddress=127.0.0.1"
        + "\r\n[other]\r\ntimeout=99\r\n";
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogLayout_data();
    void dialogLayout();
    void windowAndTabOrder();

    void closeBoxWithNothingChanged();
    void fontThenCloseBox_data();
    void fontThenCloseBox();
    void missingFaceGivesFixedPitchFont_data();
    void missingFaceGivesFixedPitchFont();
    void timeOut_data();
    void timeOut();
    void unusableStoredDirectory_data();
    void unusableStoredDirectory();
    void clearingEnabledStopsServer();
    void readOnlySettingsFile();

    void directoryListShowsPathThenSubdirectories();
    void openingEntries();
    void driveOf_data();
    void driveOf();
    void driveChangeShowsThatDrivesDirectory();

private:
    // Leaves a window and a closed dialog that have read these settings, with m_messages empty.
    void startWindow(const Parameters &parameters);
    // Opens the dialog modally; whileOpen runs inside it, then the close box
    // ends it unless whileOpen closed it.
    void runOptions(const std::function<void()> &whileOpen = {});
    QByteArray iniContent() const;

    std::unique_ptr<QTemporaryDir> m_root;
    // Owns the dialog behind FOptions, which therefore goes with it.
    std::unique_ptr<TForm1> m_form;
    QString m_plans;
    QString m_iniPath;
    QStringList m_messages;
    // Filled in init() and emptied in cleanup(), so the variables are held over one test and not
    // over the life of the object.
    std::optional<SavedEnvironment> m_environment;
};

void TestOptions::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Has to come before the qputenv calls, which overwrite these three variables.
    m_environment.emplace({"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"});
    const QDir root(m_root->path());
    for (const char *dir : {"cwd", "config", "etc", "data", "plans/staff", "plans/archive"})
        QVERIFY(root.mkpath(QLatin1String(dir)));
    // The settings file is looked for in the working directory, so this keeps a file from wherever
    // the test was started out of play.
    QDir::setCurrent(root.filePath(QStringLiteral("cwd")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root.filePath(QStringLiteral("etc"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    m_plans = root.filePath(QStringLiteral("plans"));
    // Only the name is fixed here; startWindow() writes the file, and tests that do without the
    // window do without the file.
    m_iniPath = root.filePath(QStringLiteral("cwd/tolvane.ini"));

    g_serverPort = freePort();
    QVERIFY(g_serverPort != 0);
    m_messages.clear();
    // Messages are collected and questions answered with yes. A real message box would wait for a
    // user.
    UserMessages::setMessageSink([this](const QString &text) { m_messages << text; });
    UserMessages::setConfirmSink([](const QString &, const QString &) { return true; });
}

// The order matters: the window goes first because it holds the server and the dialog, then the
// environment is given back and the log file closed, and the directory under them is removed last.
void TestOptions::cleanup()
{
    if (m_form)
        m_form->close();
    // Tests that build only a dialog get here without a window, hence the check before close();
    // the reset does no harm then.
    m_form.reset();
    // The global pointer must not outlive the dialog, or the next test would start with a dangling
    // one.
    QCOMPARE(FOptions, nullptr);
    m_environment.reset();
    Program().LogFile.close();
    UserMessages::setMessageSink({});
    UserMessages::setConfirmSink({});
    // One test leaves the file read-only.
    if (QFile::exists(m_iniPath))
        ::chmod(QFile::encodeName(m_iniPath).constData(), 0600);
    m_root.reset();
}

// The file has to be complete before the window is built, since the window takes its settings from
// it at the start.
void TestOptions::startWindow(const Parameters &parameters)
{
    QFile ini(m_iniPath);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(iniText(parameters));
    ini.close();
    m_form = std::make_unique<TForm1>();
    m_form->FormCreate();
    // The window becomes the parent and deletes the dialog; nothing here does.
    FOptions = new TFOptions(m_form.get());
    // Drops what the start had to say, so the tests compare only messages from the dialog.
    m_messages.clear();
}

// BOptionsClick() does not return while the dialog is open, so the steps are queued beforehand and
// run from the modal loop. When this function returns, the dialog is closed and its results are
// applied and saved.
void TestOptions::runOptions(const std::function<void()> &whileOpen)
{
    bool ran = false;
    QTimer::singleShot(0, FOptions, [&] {
        ran = true;
        QVERIFY(FOptions->isVisible());
        if (whileOpen)
            whileOpen();
        // A step that pressed Ok has closed the dialog already; otherwise this stands for the
        // close box.
        if (FOptions->isVisible())
            FOptions->close();
    });
    // Nothing may keep the test waiting on the modal loop.
    QTimer::singleShot(10000, FOptions, [] { FOptions->done(QDialog::Rejected); });
    m_form->BOptionsClick();
    // If the dialog had not opened, the queued steps would have been skipped and their checks with
    // them.
    QVERIFY(ran);
    QVERIFY(!FOptions->isVisible());
}

// When the file cannot be read, the marker text differs from any settings text, so the comparison
// fails and shows why.
QByteArray TestOptions::iniContent() const
{
    QFile file(m_iniPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestOptions::dialogLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");
    // A width of 0 marks a label, which takes the size of its caption.
    const auto row = [](const char *name, QRect place, const char *caption, bool bold = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << place << QString::fromLatin1(caption)
                            << bold;
    };
    row("Label2", QRect(8, 8, 0, 0), "Finger server:");
    row("Bevel1", QRect(8, 24, 393, 129), "");
    row("CBFingerServer", QRect(16, 32, 81, 17), "Enabled", true);
    row("Label4", QRect(16, 56, 0, 0), "Server Directory:");
    row("Path", QRect(16, 72, 217, 73), "");
    row("Label5", QRect(240, 56, 0, 0), "Server Drive:");
    row("Unidad", QRect(240, 72, 153, 22), "");
    row("Label3", QRect(8, 160, 0, 0), "Finger Client:");
    row("Bevel2", QRect(8, 176, 393, 73), "");
    row("BFont", QRect(16, 184, 97, 25), "&Text Font");
    row("EFont", QRect(128, 184, 265, 25), "");
    row("Label1", QRect(16, 224, 0, 0), "Time Out:", true);
    row("SpinEdit1", QRect(88, 216, 41, 26), "", true);
    row("BOk", QRect(152, 256, 113, 25), "&Ok");
}

void TestOptions::dialogLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    TFOptions dialog;
    const auto *control = dialog.findChild<QWidget *>(name);
    QVERIFY(control);
    // Positions are relative to the parent, so the numbers hold only for direct children of the
    // dialog.
    QCOMPARE(control->parentWidget(), &dialog);
    QCOMPARE(control->pos(), place.topLeft());
    // Labels are checked against their own size hint below, because the width of a caption depends
    // on the font installed.
    if (place.width() > 0)
        QCOMPARE(control->size(), place.size());
    QCOMPARE(control->font().bold(), bold);
    // Only labels and buttons have a caption to compare; for the frames, lists and fields the
    // empty caption in the row is not used.
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->size(), label->sizeHint());
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        QCOMPARE(button->text(), caption);
    }
}

void TestOptions::windowAndTabOrder()
{
    TFOptions dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup"));
    QCOMPARE(dialog.size(), QSize(404, 291));
    // Equal limits mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dialog.BOk->isDefault());
    // A push button with autoDefault takes over as default when it has the focus, and Enter would
    // then open the font dialog instead of pressing Ok.
    QVERIFY(!dialog.BFont->autoDefault());
    QVERIFY(dialog.EFont->isReadOnly());
    QCOMPARE(dialog.SpinEdit1->minimum(), 1);
    QCOMPARE(dialog.SpinEdit1->maximum(), 30);
    // A dialog that has not been opened shows the lower limit, not a stored time-out.
    QCOMPARE(dialog.SpinEdit1->value(), 1);

    // The controls in the order Tab goes round them.
    QStringList order;
    QWidget *widget = dialog.BFont;
    do {
        // Skips the inner parts of controls, such as the line edit of the spin box, and whatever
        // Tab does not stop at.
        if (widget->parentWidget() == &dialog && (widget->focusPolicy() & Qt::TabFocus))
            order << widget->objectName();
        // The chain is a ring, so the walk ends back at BFont; the limit of 20 names stops it if
        // it does not come round.
        widget = widget->nextInFocusChain();
    } while (widget != dialog.BFont && order.size() < 20);
    QCOMPARE(order,
        QStringList({QStringLiteral("BFont"), QStringLiteral("SpinEdit1"), QStringLiteral("BOk"),
            QStringLiteral("CBFingerServer"), QStringLiteral("EFont"), QStringLiteral("Unidad"),
            QStringLiteral("Path"), QStringLiteral("BPlans"), QStringLiteral("BServerWindow")}));
}

void TestOptions::closeBoxWithNothingChanged()
{
    const Parameters stored {QFile::encodeName(m_plans)};
    startWindow(stored);
    QCOMPARE(m_form->Server->listeningPort(), g_serverPort);
    // The server is started again even so: the port changed by hand meanwhile is taken.
    const uint16_t changedPort = freePort();
    // The expected file is the present one with only the port number exchanged.
    const QByteArray before = iniContent().replace("serverport=" + QByteArray::number(g_serverPort),
        "serverport=" + QByteArray::number(changedPort));
    runOptions([&] {
        QFile ini(m_iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Writes under the open dialog, as a user with an editor would. The close box afterwards
        // has to keep this port and not bring back the one read at the start.
        ini.write(before);
        ini.close();
        QCOMPARE(FOptions->SpinEdit1->value(), 5);
        QVERIFY(FOptions->CBFingerServer->isChecked());
        QCOMPARE(FOptions->Path->Directory(), m_plans);
        // The face drawn: Courier New where installed, else the fixed-pitch fallback.
        QCOMPARE(FOptions->EFont->text(), TFOptions::describeFont(m_form->EMemo->font()));
    });
    // The server moved to the new port although nothing in the dialog was touched, so closing
    // reads the port from the file again.
    QCOMPARE(m_form->Server->listeningPort(), changedPort);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(m_form->Timer1->interval(), 5000);
    // All five keys were written again with the values they held.
    QCOMPARE(iniContent(), before);

    // Each opening fills the dialog afresh from the settings.
    Program().TimeOutMs = 7000;
    // 7000 milliseconds in Program() show as 7 seconds, while the file still says 5; closing then
    // writes the 7.
    runOptions([&] { QCOMPARE(FOptions->SpinEdit1->value(), 7); });
    // iniText() uses this variable, and the file now holds the changed port.
    g_serverPort = changedPort;
    QCOMPARE(iniContent(), iniText({QFile::encodeName(m_plans), "1", "7"}));
}

void TestOptions::fontThenCloseBox_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("font confirmed") << true;
    QTest::newRow("font dialog cancelled") << false;
}

// The font takes effect as soon as it is picked, whereas the other controls need Ok. Closing by
// the box must therefore save the new font and drop the time-out of 20 and the server switch set
// here.
void TestOptions::fontThenCloseBox()
{
    QFETCH(bool, confirm);
    startWindow({QFile::encodeName(m_plans), "0", "9"});
    QFont chosen(QStringLiteral("DejaVu Sans"), 11);
    chosen.setBold(true);
    chosen.setItalic(true);
    QFont offered;
    bool asked = false;
    // Takes the place of the real font dialog, which would wait for a user. An empty result stands
    // for Cancel.
    FOptions->FontDialog1->setChooser([&](const QFont &start, QWidget *) {
        offered = start;
        asked = true;
        return confirm ? std::optional<QFont>(chosen) : std::nullopt;
    });
    const QFont original = m_form->EMemo->font();
    runOptions([&] {
        FOptions->SpinEdit1->setValue(20);
        FOptions->CBFingerServer->setChecked(true);
        FOptions->BFont->click();
        // The wait runs the event loop, so the chooser may also be called after click() has
        // returned.
        QTRY_VERIFY_WITH_TIMEOUT(asked, 2000);
        QCOMPARE(FOptions->EFont->text(),
            confirm ? QStringLiteral("DejaVu Sans, 11") : TFOptions::describeFont(original));
    });
    QCOMPARE(offered.family(), original.family());
    const QFont expected = confirm ? chosen : original;
    QCOMPARE(m_form->EMemo->font(), expected);
    // The font is held in two places, the reply memo and TextFont(), and both have to follow the
    // choice.
    QCOMPARE(TextFont(), expected);
    // Closed without Ok: time-out and server switch stay as they were.
    QCOMPARE(m_form->Timer1->interval(), 9000);
    QCOMPARE(m_form->Server->listeningPort(), uint16_t(0));
    Parameters saved {QFile::encodeName(m_plans), "0", "9"};
    // Only face and size have keys in the file, so the bold and italic chosen above reach the
    // window but not the settings.
    if (confirm) {
        saved.fontName = "DejaVu Sans";
        saved.fontSize = "11";
    }
    QCOMPARE(iniContent(), iniText(saved));
}

void TestOptions::missingFaceGivesFixedPitchFont_data()
{
    QTest::addColumn<bool>("pickAnother");
    QTest::newRow("the font in use confirmed") << false;
    QTest::newRow("another font picked") << true;
}

// A face that is not installed draws the reply in a fixed-pitch face at the
// configured size; the font dialog starts on that face, and the stored name
// changes only when the user picks another one.
void TestOptions::missingFaceGivesFixedPitchFont()
{
    QFETCH(bool, pickAnother);
    Parameters stored {QFile::encodeName(m_plans), "0"};
    // With the server off, the test is about the font alone.
    stored.fontName = "No Such Face Anywhere";
    stored.fontSize = "11";
    startWindow(stored);
    const QFont inUse = m_form->EMemo->font();
    // QFontInfo describes the face that is really drawn, where QFont only tells what was asked
    // for.
    const QFontInfo drawn(inUse);
    QVERIFY2(drawn.fixedPitch(), qPrintable(drawn.family()));
    // The font in use already carries the name of the substitute, not the missing one, so the
    // dialog can offer a face that exists.
    QCOMPARE(drawn.family(), inUse.family());
    QCOMPARE(inUse.pointSize(), 11);
    QVERIFY(QFontDatabase::families().contains(inUse.family()));

    QFont offered;
    bool asked = false;
    const QFont other(QStringLiteral("DejaVu Serif"), 11);
    FOptions->FontDialog1->setChooser([&](const QFont &start, QWidget *) {
        offered = start;
        asked = true;
        // Returning start unchanged is what a user does who opens the dialog and just confirms.
        return std::optional<QFont>(pickAnother ? other : start);
    });
    runOptions([&] {
        QCOMPARE(FOptions->EFont->text(), TFOptions::describeFont(inUse));
        FOptions->BFont->click();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 2000);
    });
    QCOMPARE(offered.family(), inUse.family());
    QCOMPARE(offered.pointSize(), 11);
    // The dialog's style list holds the style it starts on (not the first one, say Oblique).
    QVERIFY2(QFontDatabase::styles(offered.family()).contains(QFontDatabase::styleString(offered)),
        qPrintable(QFontDatabase::styleString(offered)));
    QVERIFY(!QFontInfo(offered).italic());
    // Confirming the substitute keeps "No Such Face Anywhere" in the file, so the wanted face
    // comes back once it is installed.
    if (pickAnother)
        stored.fontName = "DejaVu Serif";
    QCOMPARE(iniContent(), iniText(stored));
}

// The spin box goes from 1 to 30, but the file may hold values outside that. A stored 45 shows as
// 30; the close box keeps 45 and 45000 ms, while Ok takes the 30 shown and writes it with 30000
// ms. A stored 0 shows as 1 in the same way.
void TestOptions::timeOut_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("entered"); // 0: the close box instead of Ok
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("5 shown, 12 with Ok") << QByteArray("5") << 5 << 12 << 12000 << QByteArray("12");
    QTest::newRow("0 shows as 1, kept") << QByteArray("0") << 1 << 0 << 0 << QByteArray("0");
    QTest::newRow("0, 1 with Ok") << QByteArray("0") << 1 << 1 << 1000 << QByteArray("1");
    QTest::newRow("45 shows as 30, kept")
        << QByteArray("45") << 30 << 0 << 45000 << QByteArray("45");
    QTest::newRow("45, 30 with Ok") << QByteArray("45") << 30 << 30 << 30000 << QByteArray("30");
}

void TestOptions::timeOut()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, shown);
    QFETCH(int, entered);
    QFETCH(int, intervalMs);
    QFETCH(QByteArray, written);
    startWindow({QFile::encodeName(m_plans), "1", stored});
    runOptions([&] {
        QCOMPARE(FOptions->SpinEdit1->value(), shown);
        // With 0 nothing is touched, and runOptions() closes the dialog by its box.
        if (entered > 0) {
            FOptions->SpinEdit1->setValue(entered);
            FOptions->BOk->click();
        }
    });
    // The setting, the running timer and the file have to agree, the first two in milliseconds and
    // the last in seconds.
    QCOMPARE(Program().TimeOutMs, intervalMs);
    QCOMPARE(m_form->Timer1->interval(), intervalMs);
    QCOMPARE(iniContent(), iniText({QFile::encodeName(m_plans), "1", written}));
}

void TestOptions::unusableStoredDirectory_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("removed after start, server on") << QStringLiteral("removed") << true;
    QTest::newRow("a plain file, server off") << QStringLiteral("file") << false;
    QTest::newRow("no search right") << QStringLiteral("locked") << true;
}

// A stored directory that cannot be entered is replaced by the default one when the dialog opens,
// with one message. Closing by the box then saves the replacement and leaves the server switch as
// it was.
void TestOptions::unusableStoredDirectory()
{
    QFETCH(QString, how);
    QFETCH(bool, enabled);
    // The permission bits do not keep root out, so the locked row could not fail as expected.
    if (how == QStringLiteral("locked") && ::geteuid() == 0)
        QSKIP("root enters every directory");
    const QString stored = m_root->filePath(QStringLiteral("gone"));
    // Has to be there before the start, so that the program meets a file where it wants a
    // directory.
    if (how == QStringLiteral("file")) {
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray flag = enabled ? "1" : "0";
    startWindow({QFile::encodeName(stored), flag});
    // The damage is done after the start, so it is the opening of the dialog that has to notice
    // it.
    if (how == QStringLiteral("removed"))
        QVERIFY(QDir(stored).removeRecursively());
    // Mode 0600 leaves the right to read but takes the right to search, without which a directory
    // cannot be entered. The call succeeds only if the directory exists, and no step here makes
    // it, so the start has to.
    if (how == QStringLiteral("locked"))
        QCOMPARE(::chmod(QFile::encodeName(stored).constData(), 0600), 0);

    // The default lies under XDG_DATA_HOME, which init() points into the test's directory.
    const QString fallback = m_root->filePath(QStringLiteral("data/tolvane"));
    runOptions([&] {
        QCOMPARE(m_messages, QStringList {QStringLiteral("Invalid entry in .ini file")});
        QCOMPARE(FOptions->Path->Directory(), fallback);
        QCOMPARE(FOptions->CBFingerServer->isChecked(), enabled);
    });
    // Still one after closing: saving must not repeat the message.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(Program().ServerPath.toDisplayString(), fallback);
    QCOMPARE(iniContent(), iniText({QFile::encodeName(fallback), flag}));
    ::chmod(QFile::encodeName(stored).constData(), 0700);
}

void TestOptions::clearingEnabledStopsServer()
{
    startWindow({QFile::encodeName(m_plans), "1"});
    runOptions([&] {
        // The switch counts only with Ok; fontThenCloseBox() covers the close box.
        FOptions->CBFingerServer->setChecked(false);
        FOptions->BOk->click();
    });
    QVERIFY(!Program().FingerServerEnabled);
    // Port 0 means that nothing is listening.
    QCOMPARE(m_form->Server->listeningPort(), uint16_t(0));
    QCOMPARE(iniContent(), iniText({QFile::encodeName(m_plans), "0"}));

    // Switched on again with Ok: listening again.
    runOptions([&] {
        FOptions->CBFingerServer->setChecked(true);
        FOptions->BOk->click();
    });
    // The server comes back on the port in the file, which neither save has changed.
    QCOMPARE(m_form->Server->listeningPort(), g_serverPort);
    QCOMPARE(iniContent(), iniText({QFile::encodeName(m_plans), "1"}));
}

// Ok applies the settings even when they cannot be saved: one message appears, the file stays as
// it was, and the running program uses the new time-out and directory until it ends.
void TestOptions::readOnlySettingsFile()
{
    startWindow({QFile::encodeName(m_plans), "1"});
    const QByteArray before = iniContent();
    QCOMPARE(::chmod(QFile::encodeName(m_iniPath).constData(), 0444), 0);
    const QString staff = m_plans + QStringLiteral("/staff");
    runOptions([&] {
        FOptions->SpinEdit1->setValue(12);
        QVERIFY(FOptions->Path->SetDirectory(staff));
        FOptions->BOk->click();
    });
    QCOMPARE(m_messages, QStringList {QStringLiteral("I can not save the changes")});
    QCOMPARE(iniContent(), before);
    // What was applied stays in effect.
    QCOMPARE(m_form->Timer1->interval(), 12000);
    QCOMPARE(Program().ServerPath.toDisplayString(), staff);
    QCOMPARE(m_form->Server->listeningPort(), g_serverPort);
}

void TestOptions::directoryListShowsPathThenSubdirectories()
{
    // Hidden directories are left out, so this one must be missing from the list below.
    QVERIFY(QDir(m_plans).mkdir(QStringLiteral(".hidden")));
    TDirectoryListBox list;
    // The path is cleaned first: the detour through staff and the slash at the end disappear.
    QVERIFY(list.SetDirectory(m_plans + QStringLiteral("/staff/../")));
    QCOMPARE(list.Directory(), m_plans);

    // The list shows the way down from the root and then the subdirectories by name. For
    // /tmp/x/plans that is "/", tmp, x, plans, archive and staff, with plans in row 3 as the
    // current one.
    QStringList expected {QStringLiteral("/")};
    expected += m_plans.split(u'/', Qt::SkipEmptyParts);
    // Taken before the subdirectories are added, so it is the row of the directory shown.
    const int current = int(expected.size()) - 1;
    expected << QStringLiteral("archive") << QStringLiteral("staff");
    QStringList shown;
    for (int i = 0; i < list.count(); ++i) {
        shown << list.item(i)->text();
        QCOMPARE(list.visualItemRect(list.item(i)).height(), TDirectoryListBox::ItemHeight);
    }
    QCOMPARE(shown, expected);
    QCOMPARE(list.currentRow(), current);
    QCOMPARE(list.item(0)->data(TDirectoryListBox::PathRole).toString(), QStringLiteral("/"));
    // The text is only the last part of the name; the full path is kept under PathRole. Two rows
    // below the current one is staff.
    QCOMPARE(list.item(current + 2)->data(TDirectoryListBox::PathRole).toString(),
        m_plans + QStringLiteral("/staff"));
}

void TestOptions::openingEntries()
{
    // A dialog without a main window takes its directory from here when it is shown.
    Program().ServerPath = ShortText(QFile::encodeName(m_plans));
    TFOptions dialog;
    TDirectoryListBox &list = *dialog.Path;
    bool accepted = false;
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = true; });
    dialog.show();
    QCOMPARE(list.Directory(), m_plans);

    // Enter on an entry opens it and does not press the default button.
    list.setFocus();
    // The subdirectories come last and in order of name, so the last row is staff.
    list.setCurrentRow(list.count() - 1);
    // If the list let the key through, the dialog would press Ok and close.
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(list.Directory(), m_plans + QStringLiteral("/staff"));
    QVERIFY(!accepted);
    QVERIFY(dialog.isVisible());

    // An ancestor opened: its parent's path stays, the subdirectories follow.
    list.setCurrentRow(list.count() - 2);
    // staff has no subdirectories, so it is the last row itself and its parent plans stands just
    // before it.
    QCOMPARE(list.currentItem()->text(), QStringLiteral("plans"));
    emit list.itemActivated(list.currentItem());
    QCOMPARE(list.Directory(), m_plans);

    // An entry that vanished meanwhile: a message, the list stays.
    QVERIFY(QDir(m_plans + QStringLiteral("/staff")).removeRecursively());
    // The list still shows staff in its last row, since it was filled before the directory was
    // removed.
    emit list.itemActivated(list.item(list.count() - 1));
    QCOMPARE(m_messages,
        QStringList {
            QStringLiteral("Unable to open directory ") + m_plans + QStringLiteral("/staff")});
    QCOMPARE(list.Directory(), m_plans);

    // A directory whose path would not fit the settings is refused.
    QString deep = m_plans;
    // Each round adds 27 bytes until the encoded path is longer than 255, the most the settings
    // can hold. The limit counts bytes, not characters.
    while (QFile::encodeName(deep).size() <= 255)
        deep += QStringLiteral("/abcdefghijklmnopqrstuvwxyz");
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(!list.SetDirectory(deep));
    // A refusal leaves the list as it was; so does the empty path below, which is turned down too.
    QCOMPARE(list.Directory(), m_plans);
    QVERIFY(!list.SetDirectory(QString()));
}

void TestOptions::driveOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("inside a mount") << QStringLiteral("/home/ann") << QStringLiteral("/home");
    QTest::newRow("the mount itself") << QStringLiteral("/home/") << QStringLiteral("/home");
    // A mount has to match whole parts of the path. Compared letter by letter, /homer would
    // wrongly belong to /home.
    QTest::newRow("same prefix, other name") << QStringLiteral("/homer") << QStringLiteral("/");
    QTest::newRow("nested mounts")
        << QStringLiteral("/boot/efi/EFI") << QStringLiteral("/boot/efi");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
}

void TestOptions::driveOf()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    // A fixed list, so the result does not depend on how this machine is mounted.
    const QStringList mounts {QStringLiteral("/"), QStringLiteral("/boot"),
        QStringLiteral("/boot/efi"), QStringLiteral("/home")};
    QCOMPARE(TDriveComboBox::driveOf(path, mounts), drive);
}

void TestOptions::driveChangeShowsThatDrivesDirectory()
{
    QStringList mounts = TDriveComboBox::mountPoints();
    QCOMPARE(mounts.value(0), QStringLiteral("/"));
    // removeDuplicates() gives the number of entries it took out, so 0 means that each mount point
    // is listed once.
    QCOMPARE(mounts.removeDuplicates(), 0);

    startWindow({QFile::encodeName(m_plans)});
    TDriveComboBox &drives = *FOptions->Unidad;
    QCOMPARE(drives.count(), mounts.size());
    // Remembered before the dialog opens, to show that opening does not change the drive box.
    const QString shownAtStart = drives.Drive();
    const QString plansDrive = drives.DriveOf(m_plans);
    runOptions([&] {
        // Taking the stored directory leaves the drive box alone.
        QCOMPARE(drives.Drive(), shownAtStart);
        QVERIFY(FOptions->Path->SetDirectory(m_plans + QStringLiteral("/archive")));
        // Looks for a second mount that may be entered. A machine without one skips this part and
        // still tests the way back.
        int other = -1;
        for (int i = 0; i < drives.count() && other < 0; ++i) {
            if (drives.itemText(i) != plansDrive && TDirectoryListBox::canEnter(drives.itemText(i)))
                other = i;
        }
        if (other >= 0) {
            drives.setCurrentIndex(other);
            // The handler is called here directly, after the index has been set from code.
            FOptions->UnidadChange();
            // A drive not visited before starts at its mount point.
            QCOMPARE(FOptions->Path->Directory(), drives.itemText(other));
        }
        // Back on the first drive: the directory last shown there.
        drives.setCurrentIndex(drives.findText(plansDrive));
        FOptions->UnidadChange();
        // The directory is remembered for each drive, so coming back shows archive and not the
        // mount point.
        QCOMPARE(FOptions->Path->Directory(), m_plans + QStringLiteral("/archive"));
        FOptions->BOk->click();
    });
    QCOMPARE(Program().ServerPath.toDisplayString(), m_plans + QStringLiteral("/archive"));
    QCOMPARE(iniContent(), iniText({QFile::encodeName(m_plans + QStringLiteral("/archive"))}));
    QCOMPARE(m_messages, QStringList());
}

// The dialog and the window are widgets and need a full application object, unlike the tests that
// run without a GUI.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
