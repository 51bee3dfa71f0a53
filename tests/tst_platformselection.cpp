/*
 * Each data row sets up its displays with environment variables and listening sockets, constructs
 * a PlatformSelection and compares the QT_QPA_PLATFORM it leaves with the expected value. The
 * sockets must be ready before the selection is constructed, and they live until the checks are
 * done. Restoring the environment must then bring the variable back to what the row had set.
 */
#include "tst_savedenvironment.h"
#include "window/PlatformSelection.h"

#include <QLibraryInfo>
#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Which platform plugin the window asks Qt for, given the displays that
// answer: Wayland first, X11 after it, a named platform kept when it can work.
// The displays are stand-ins that only accept: a local socket for the
// compositor, a loopback port for an X server (DISPLAY=127.0.0.1:N is port
// 6000+N).
class TestPlatformSelection : public QObject
{
    Q_OBJECT

private slots:
    void choosesWhatAnswers_data();
    void choosesWhatAnswers();
};

namespace {

// Takes the full file name, with the lib prefix and the suffix, and looks in the platforms
// directory of the Qt in use.
bool pluginInstalled(const char *file)
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
        + QStringLiteral("/platforms/") + QLatin1String(file));
}

} // namespace

void TestPlatformSelection::choosesWhatAnswers_data()
{
    QTest::addColumn<QString>("wayland"); // "up", "gone" or unset
    QTest::addColumn<QString>("x11"); // "up", "gone" or unset
    QTest::addColumn<QByteArray>("named"); // QT_QPA_PLATFORM
    QTest::addColumn<QByteArray>("chosen"); // empty: nothing usable
    // A plain literal is streamed as a QString, which suits the first two columns; the other two
    // need an explicit QByteArray.
    QTest::newRow("Wayland alone") << "up" << QString() << QByteArray() << QByteArray("wayland");
    QTest::newRow("Wayland, then X11") << "up"
                                       << "up" << QByteArray() << QByteArray("wayland;xcb");
    QTest::newRow("Wayland gone: X11") << "gone"
                                       << "up" << QByteArray() << QByteArray("xcb");
    QTest::newRow("X11 gone: nothing") << QString() << "gone" << QByteArray() << QByteArray();
    QTest::newRow("named, no display needed")
        << QString() << QString() << QByteArray("offscreen") << QByteArray("offscreen");
    QTest::newRow("named with options")
        << QString() << "up" << QByteArray("xcb:nograb") << QByteArray("xcb:nograb");
    // One entry has no plugin and one has no display that answers, so only xcb is left of the
    // list.
    QTest::newRow("named list: what can work")
        << "gone"
        << "up" << QByteArray("nonexistent;wayland;xcb") << QByteArray("xcb");
    // A named platform that cannot work is not replaced by another: nothing is found.
    QTest::newRow("named, display gone")
        << QString() << "gone" << QByteArray("xcb") << QByteArray();
}

void TestPlatformSelection::choosesWhatAnswers()
{
    QFETCH(QString, wayland);
    QFETCH(QString, x11);
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, chosen);
    if (!pluginInstalled("libqxcb.so") || !pluginInstalled("libqwayland-generic.so"))
        QSKIP("Needs Qt's X11 and Wayland platform plugins (qt6-qpa-plugins, qt6-wayland)");
    const SavedEnvironment saved(
        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY", "QT_QPA_PLATFORM"});
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // A fresh, empty runtime directory and cleared display variables keep the desktop running the
    // test out of the result.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");

    QLocalServer compositor;
    if (!wayland.isEmpty()) {
        // WAYLAND_DISPLAY holds only the socket's name, which is looked up in XDG_RUNTIME_DIR, so
        // the socket is made there. A connection succeeds without an event loop, as the system
        // queues it for a listening socket.
        QVERIFY(compositor.listen(runtime.filePath(QStringLiteral("wayland-test"))));
        if (wayland == QLatin1String("gone"))
            compositor.close();
        qputenv("WAYLAND_DISPLAY", "wayland-test");
    }
    QTcpServer xServer;
    if (!x11.isEmpty()) {
        QVERIFY(xServer.listen(QHostAddress::LocalHost));
        if (xServer.serverPort() < 6000)
            QSKIP("The system gave a port below 6000, which no X display number reaches");
        // Port 6005, for example, becomes display 5. The port is read before the server may be
        // closed, since a closed server reports port 0.
        qputenv("DISPLAY", "127.0.0.1:" + QByteArray::number(xServer.serverPort() - 6000));
        if (x11 == QLatin1String("gone"))
            xServer.close();
    }
    if (named.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", named);

    // argv takes pointers to writable characters, so the name is an array and not a literal.
    char program[] = "tolvane-window";
    char *argv[] = {program, nullptr};
    const PlatformSelection selection(1, argv);
    QCOMPARE(selection.found(), !chosen.isEmpty());
    if (selection.found())
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), chosen);
    // What the window starts later sees what it was given.
    selection.restoreEnvironment();
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), named);
    // qgetenv gives an empty value for an unset variable as well, so this tells unset from set but
    // empty.
    QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), !named.isEmpty());
}

QTEST_GUILESS_MAIN(TestPlatformSelection)
#include "tst_platformselection.moc"
