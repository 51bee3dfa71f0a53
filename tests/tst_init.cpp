// tolvane --init writes a settings file with the defaults into the user's
// settings directory, never over anything there, and the file takes a save;
// tolvane --settings-file names the file in use; without a display the
// window is refused with a message instead of Qt's abort.
#include "core/Settings.h"
#include "core/TIniFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A case sets m_unset and m_set as it needs, calls run() and then checks the exit code together
// with m_out and m_err. Both buffers hold the last finished run, so check them before calling
// run() again.
class TestInit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesDefaultsThatTakeASave_data();
    void writesDefaultsThatTakeASave();
    void leavesAnythingInTheWayAlone_data();
    void leavesAnythingInTheWayAlone();
    void directoryThatCannotBeMadeFails();
    void settingsFileNamesTheFileInUse();
    void windowWithoutDisplaySaysWhatToDo_data();
    void windowWithoutDisplaySaysWhatToDo();
    void usageErrorKeepsItsLineInSight_data();
    void usageErrorKeepsItsLineInSight();

private:
    // Runs the program in an empty working directory with HOME and the XDG
    // variables inside the test's directory; configHome "-" leaves XDG_CONFIG_HOME unset.
    int run(const QStringList &arguments, const QString &configHome = QString());
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // Replaced for each case; QTemporaryDir deletes its tree from disk when it is destroyed, so
    // nothing written by one case is found by the next.
    std::unique_ptr<QTemporaryDir> m_root;
    QStringList m_unset; // environment variables run() leaves out
    QList<std::pair<QString, QString>> m_set; // and those it sets
    QByteArray m_out;
    QByteArray m_err;
};

// Qt Test calls this before every test function and again before every data row, so the two lists
// cleared here cannot carry one row's environment into another.
void TestInit::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_unset.clear();
    m_set.clear();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("work")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("home")));
}

// Gives the program's exit code, or -1 if it did not start, did not finish within 20 seconds or
// crashed. No case expects -1, so any of these fails the comparison in the caller.
int TestInit::run(const QStringList &arguments, const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("etc")));
    // No directory of PATH may offer a settings file of its own.
    env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")));
    // Removal comes before setting, so a name found in both lists ends up set. The -platform row
    // needs this: QT_QPA_PLATFORM is in m_unset and then comes back as offscreen.
    for (const QString &name : std::as_const(m_unset))
        env.remove(name);
    for (const auto &[name, value] : std::as_const(m_set))
        env.insert(name, value);
    // An empty configHome stands for the config directory below the test's root. Any other value
    // is passed on as it is, so a relative one reaches the program unresolved. This comes after
    // m_set, which therefore cannot decide XDG_CONFIG_HOME.
    if (configHome == QStringLiteral("-"))
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    else
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
            configHome.isEmpty() ? path(QStringLiteral("config")) : configHome);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(path(QStringLiteral("work")));
    process.start(QStringLiteral(TOLVANE_BINARY), arguments);
    // When the wait fails, the buffers keep the output of the run before. The QProcess destructor
    // kills a program that is still running.
    if (!process.waitForFinished(20000))
        return -1;
    m_out = process.readAllStandardOutput();
    m_err = process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash is reported as -1 and
    // cannot pass for one of the program's own codes.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestInit::writesDefaultsThatTakeASave_data()
{
    // configHome goes to run() unchanged, while expected is relative to the test's root and is
    // made absolute with path().
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_CONFIG_HOME") << QString() << QStringLiteral("config/tolvane/tolvane.ini");
    QTest::newRow("unset: ~/.config")
        << QStringLiteral("-") << QStringLiteral("home/.config/tolvane/tolvane.ini");
    // The XDG rules tell programs to ignore a relative path here, so the file belongs below HOME
    // and not in work/rel/config, although work is the working directory.
    QTest::newRow("relative: ~/.config")
        << QStringLiteral("rel/config") << QStringLiteral("home/.config/tolvane/tolvane.ini");
}

void TestInit::writesDefaultsThatTakeASave()
{
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    QCOMPARE(run({QStringLiteral("--init")}, configHome), 0);
    const QString written = path(expected);
    QVERIFY2(m_out.contains(QFile::encodeName(written)), m_out.constData());
    QVERIFY2(m_err.isEmpty(), m_err.constData());
    // Nothing but the file is left in its directory.
    QCOMPARE(QDir(QFileInfo(written).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("tolvane.ini")});

    TIniFile file(written);
    // This default comes from the XDG_DATA_HOME that run() gave the child alone. The test's own
    // environment lacks that value, so reading it here shows that --init wrote the path into the
    // file.
    QCOMPARE(Settings::readServerPath(file).bytes(),
        QFile::encodeName(path(QStringLiteral("data/tolvane"))));
    QCOMPARE(Settings::readFingerServer(file), false);
    QCOMPARE(Settings::readTimeOutMs(file), 5000);
    QCOMPARE(Settings::readFontName(file).bytes(), QByteArray("Courier New"));
    QCOMPARE(Settings::readFontSize(file), int16_t(8));

    // What Setup saves lands in it.
    QVERIFY(Settings::saveParameters(
        file, true, 12000, ShortText("Monospace"), 11, ShortText("/srv/plans")));
    // A second object reads the file from disk, so values kept only in the first one's memory
    // would not pass. The values checked differ from the defaults, for example 12000 against 5000,
    // so a save that did nothing would fail too.
    const TIniFile reread(written);
    QCOMPARE(Settings::readFingerServer(reread), true);
    QCOMPARE(Settings::readTimeOutMs(reread), 12000);
    QCOMPARE(Settings::readServerPath(reread).bytes(), QByteArray("/srv/plans"));
}

void TestInit::leavesAnythingInTheWayAlone_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a settings file") << false;
    QTest::newRow("a dangling link") << true;
}

void TestInit::leavesAnythingInTheWayAlone()
{
    QFETCH(bool, link);
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("config/tolvane")));
    const QString target = path(QStringLiteral("config/tolvane/tolvane.ini"));
    const QString elsewhere = path(QStringLiteral("elsewhere.ini"));
    if (link) {
        // The link's target is never created. A check that follows links, as QFile::exists() does,
        // would call the name free, and a plain write would then create elsewhere.ini.
        QVERIFY(QFile::link(elsewhere, target));
    } else {
        // The inner block closes the file, and so flushes it, before the program runs.
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("[parameters]\ntimeout=9\n");
    }

    QCOMPARE(run({QStringLiteral("--init")}), 1);
    QVERIFY2(m_err.contains("exists already"), m_err.constData());
    if (link) {
        QVERIFY(QFileInfo(target).isSymLink());
        // Shows that nothing was written through the link.
        QVERIFY(!QFileInfo::exists(elsewhere));
    } else {
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("[parameters]\ntimeout=9\n"));
    }
    // QDir::System is needed because Qt lists a dangling link only with that filter. The exact
    // list also shows that a refused --init leaves no other file behind.
    QCOMPARE(QDir(path(QStringLiteral("config/tolvane")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("tolvane.ini")});
}

void TestInit::directoryThatCannotBeMadeFails()
{
    // A file where the directory should be (this holds for root too).
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("config")));
    QFile inTheWay(path(QStringLiteral("config/tolvane")));
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    QCOMPARE(run({QStringLiteral("--init")}), 1);
    // A file that already exists gives exit code 1 as well, so only the message tells the two
    // failures apart.
    QVERIFY2(m_err.contains("cannot create the directory"), m_err.constData());
}

void TestInit::settingsFileNamesTheFileInUse()
{
    // The steps build on each other: first no file at all, then the one --init makes, then one in
    // the working directory that takes precedence.
    QCOMPARE(run({QStringLiteral("--settings-file")}), 1);
    QVERIFY2(m_err.contains("no settings file found"), m_err.constData());
    QVERIFY(m_out.isEmpty());

    QCOMPARE(run({QStringLiteral("--init")}), 0);
    QCOMPARE(run({QStringLiteral("--settings-file")}), 0);
    QCOMPARE(m_out, QFile::encodeName(path(QStringLiteral("config/tolvane/tolvane.ini"))) + '\n');

    // One in the working directory comes first, and --init says that it stays in use.
    QFile first(path(QStringLiteral("work/tolvane.ini")));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.close();
    QCOMPARE(run({QStringLiteral("--settings-file")}), 0);
    QCOMPARE(m_out, QFile::encodeName(path(QStringLiteral("work/tolvane.ini"))) + '\n');
    // --init refuses a target that exists, so the file from the earlier run has to go. The exit
    // code is then 0 although stderr carries the notice.
    QVERIFY(QFile::remove(path(QStringLiteral("config/tolvane/tolvane.ini"))));
    QCOMPARE(run({QStringLiteral("--init")}), 0);
    QVERIFY2(m_err.contains("work/tolvane.ini is found first"), m_err.constData());
}

void TestInit::windowWithoutDisplaySaysWhatToDo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value, set for the case
    QTest::addColumn<QStringList>("said");
    const QStringList noDisplay {QStringLiteral("no display found"),
        QStringLiteral("wayland: WAYLAND_DISPLAY is not set"),
        QStringLiteral("xcb: DISPLAY is not set")};
    QTest::newRow("no argument") << QStringList {} << QStringList {} << noDisplay;
    QTest::newRow("a query to run in the window")
        << QStringList {QStringLiteral("ann@localhost")} << QStringList {} << noDisplay;
    QTest::newRow("DISPLAY set but empty")
        << QStringList {} << QStringList {QStringLiteral("DISPLAY=")} << noDisplay;
    // A compositor that has gone away leaves its name behind.
    QTest::newRow("WAYLAND_DISPLAY names a missing socket")
        << QStringList {} << QStringList {QStringLiteral("WAYLAND_DISPLAY=tolvane-gone")}
        << QStringList {QStringLiteral("wayland: no compositor answers at "),
               QStringLiteral("/tolvane-gone"), QStringLiteral("xcb: DISPLAY is not set")};
    // Display :4711 maps to the socket X4711, so this row relies on no X server running under that
    // number on the machine.
    QTest::newRow("DISPLAY names no X server")
        << QStringList {} << QStringList {QStringLiteral("DISPLAY=:4711")}
        << QStringList {QStringLiteral("xcb: no X server answers at /tmp/.X11-unix/X4711")};
    QTest::newRow("QT_QPA_PLATFORM names no plugin")
        << QStringList {} << QStringList {QStringLiteral("QT_QPA_PLATFORM=nonexistent")}
        << QStringList {QStringLiteral("nonexistent: Qt's plugin for it is not installed")};
    // The offscreen platform needs no display, so the expected complaint about nonexistent shows
    // that the argument wins over the variable.
    QTest::newRow("Qt's -platform names no plugin")
        << QStringList {QStringLiteral("-platform"), QStringLiteral("nonexistent")}
        << QStringList {QStringLiteral("QT_QPA_PLATFORM=offscreen")}
        << QStringList {QStringLiteral("nonexistent: Qt's plugin for it is not installed")};
}

// Qt would abort loading a platform that cannot work here; the program says
// which it tried, and why, and exits 1.
void TestInit::windowWithoutDisplaySaysWhatToDo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, said);
    // Drops what the tester's own desktop session sets; otherwise the result would depend on where
    // the test runs.
    m_unset = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
        QStringLiteral("QT_QPA_PLATFORM")};
    // A Wayland socket name is looked up below this directory, which is why the missing-socket row
    // can expect a path ending in /tolvane-gone.
    m_set = {{QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("home"))}};
    // Splits at the first equals sign only: "DISPLAY=" gives the name DISPLAY with an empty value,
    // and further equals signs would stay in the value.
    for (const QString &setting : std::as_const(environment))
        m_set.append({setting.section(u'=', 0, 0), setting.section(u'=', 1)});
    // An abort (Qt failing to load its platform plugin) gives -1 here.
    QCOMPARE(run(arguments), 1);
    // Each text is looked for by itself, so the order of the messages and the words between them
    // are left open.
    for (const QString &text : std::as_const(said))
        QVERIFY2(m_err.contains(text.toLocal8Bit()), m_err.constData());
    QVERIFY2(m_err.contains("tolvane --query"), m_err.constData());
}

void TestInit::usageErrorKeepsItsLineInSight_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList {QStringLiteral("--frobnicate")};
    QTest::newRow("mode without its address") << QStringList {QStringLiteral("--query")};
}

void TestInit::usageErrorKeepsItsLineInSight()
{
    QFETCH(QStringList, arguments);
    // Wrong usage has its own code, 2, apart from the 1 of a request that was understood but
    // failed.
    QCOMPARE(run(arguments), 2);
    QVERIFY(m_out.isEmpty());
    // Two lines that each end in a newline split into three parts, the last one empty. Printing
    // the whole help would give more parts and push the complaint out of sight; a missing final
    // newline would give two.
    const QList<QByteArray> lines = m_err.split('\n');
    // The complaint, the pointer to the help, and the end of the last line.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("tolvane: "), m_err.constData());
    QCOMPARE(lines[1], QByteArray("Try 'tolvane --help' for more information."));
    QVERIFY(lines[2].isEmpty());
}

// The guiless main creates no GUI application, so the test itself runs without a display.
QTEST_GUILESS_MAIN(TestInit)
#include "tst_init.moc"
