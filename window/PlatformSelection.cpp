/*
 * Settles which of Qt's platform plugins can work by really loading each candidate and, for
 * Wayland and X11, checking the display as well. The constructor gathers the candidates, and
 * tryPlatform sorts each into m_usable or, with a reason, into m_tried. The usable ones reach Qt
 * through QT_QPA_PLATFORM, so the object has to be built before QApplication, and
 * restoreEnvironment may run only after it. When nothing is usable, reportNothingUsable prints the
 * collected reasons.
 */
#include "window/PlatformSelection.h"

#include "platform/UserMessages.h"
#include "window/DisplayCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstring>

namespace {

// The folders Qt looks in for platform plugins, in its order.
QStringList pluginFolders()
{
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    return folders;
}

// Loads the plugin whose keys hold the platform's name; returns why it cannot
// be, or an empty text.
QString loadPluginFor(const QString &platform)
{
    // The first plugin in folder order that lists the platform decides: if it fails to load, the
    // search ends with its error and later folders are not tried.
    for (const QString &folder : pluginFolders()) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            QPluginLoader loader(dir.filePath(file));
            const QJsonArray keys = loader.metaData()
                                        .value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            // The keys come from the plugin's metadata, which is read without loading the library.
            // The comparison is case-sensitive, so the caller passes the name in lower case.
            if (!keys.contains(platform))
                continue;
            if (!loader.load())
                return QStringLiteral("its plugin %1 does not load (%2)")
                    .arg(dir.filePath(file), loader.errorString());
            return QString();
        }
    }
    return QStringLiteral("Qt's plugin for it is not installed (looked in %1)")
        .arg(pluginFolders().join(QStringLiteral(", ")));
}

// Qt's own option: "-platform NAME" or "--platform NAME"; empty when not given.
QByteArray platformOption(int argc, char **argv)
{
    // Stopping one short of the end keeps argv[i + 1] a real argument; an option given last,
    // without a name, is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    return QByteArray();
}

} // namespace

// Whether the variable was set is kept apart from its value, because restoreEnvironment must tell
// a variable set to empty text from one that was not set.
PlatformSelection::PlatformSelection(int argc, char **argv)
    : m_userSetting(qgetenv("QT_QPA_PLATFORM"))
    , m_userSettingWasSet(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
{
    // The command line's option wins over the environment, in Qt as here.
    const QByteArray option = platformOption(argc, argv);
    QByteArray named = option;
    if (named.isEmpty())
        named = m_userSetting;
    if (!named.isEmpty()) {
        // "wayland;xcb" lists choices in order, "xcb:option=value" gives a plugin its options.
        for (const QByteArray &entry : named.split(';'))
            if (!entry.isEmpty())
                tryPlatform(entry, true);
    } else {
        // With no platform named, a missing Wayland display is only noted for the report. xcb is
        // tried either way, so when both work Qt gets "wayland;xcb" and can fall back to the
        // second.
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            tryPlatform("wayland", false);
        else
            m_tried << QStringLiteral("wayland: WAYLAND_DISPLAY is not set");
        tryPlatform("xcb", false);
    }
    // Used only to choose the report's first sentence. A named platform counts as a display, so
    // the report does not blame unset display variables for it.
    m_anyDisplay = !named.isEmpty() || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("DISPLAY");
    m_found = !m_usable.isEmpty();
    // The command line names its own choice, which Qt reads there; the rest goes through the environment.
    if (m_found && option.isEmpty())
        qputenv("QT_QPA_PLATFORM", m_usable.join(';'));
}

void PlatformSelection::tryPlatform(const QByteArray &entry, bool named)
{
    // For an entry such as "XCB:name=value" the checks use "xcb", while m_usable gets the whole
    // entry, so its options still reach Qt.
    const QString platform = QString::fromLocal8Bit(entry.split(':').constFirst()).toLower();
    QString problem = loadPluginFor(platform);
    // The display is checked only once the plugin has loaded, so the first problem met is the one
    // reported. The prefix test also covers names such as "wayland-egl".
    if (problem.isEmpty() && platform.startsWith(QLatin1String("wayland")))
        problem = waylandDisplayProblem(named);
    if (problem.isEmpty() && platform == QLatin1String("xcb"))
        problem = x11DisplayProblem();
    if (problem.isEmpty())
        m_usable << entry;
    else
        m_tried << QStringLiteral("%1: %2").arg(platform, problem);
}

void PlatformSelection::reportNothingUsable() const
{
    QString text = m_anyDisplay
        ? QStringLiteral("tolvane: no platform plugin of Qt can open the window here")
        : QStringLiteral("tolvane: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), "
                         "so the window\ncannot open");
    text += QStringLiteral("; tried:\n");
    for (const QString &line : m_tried)
        text += QStringLiteral("  ") + line + u'\n';
    text += QStringLiteral(
        "Without a window, \"tolvane --query user@host\" runs the Finger client in\n"
        "the terminal and \"tolvane --serve\" the Finger server (see tolvane --help);\n"
        "\"xvfb-run tolvane\" opens the window on a virtual display.\n");
    UserMessages::printText(stderr, text);
}

void PlatformSelection::restoreEnvironment() const
{
    if (m_userSettingWasSet)
        qputenv("QT_QPA_PLATFORM", m_userSetting);
    else
        qunsetenv("QT_QPA_PLATFORM");
}
