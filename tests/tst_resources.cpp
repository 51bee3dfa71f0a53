#include "TolvaneVersion.h"
#include "resources/ResourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

// The pictures the window shows come from the compiled resources; the icon
// theme copies are installed from the source tree.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void compiledPicturesLoad_data();
    void compiledPicturesLoad();
    void themeIconsHaveTheirDirectorySize_data();
    void themeIconsHaveTheirDirectorySize();
    void metainfoDescribesThisVersion();
    void metainfoScreenshotsAreThePictures();
};

namespace {

const QString metainfoPath
    = QStringLiteral(TOLVANE_SOURCE_DIR "/resources/org.tolvane.Tolvane.metainfo.xml");

// One element of the metainfo with its attributes and, for those whose
// description is asked, whether one was found inside it.
struct MetainfoElement
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    bool hasDescription = false;
    QString caption;
};

// The launchable, the releases and the screenshots' images, in file order.
QList<MetainfoElement> readMetainfo()
{
    QFile file(metainfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<MetainfoElement> found;
    QString caption;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("release")) {
            found.append({name, xml.attributes(), {}, false, {}});
        } else if (name == QLatin1String("description") && !found.isEmpty()
            && found.last().name == QLatin1String("release")) {
            found.last().hasDescription = true;
        } else if (name == QLatin1String("screenshot")) {
            caption.clear();
        } else if (name == QLatin1String("caption")) {
            caption = xml.readElementText();
        } else if (name == QLatin1String("launchable") || name == QLatin1String("image")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            found.append({name, attributes, xml.readElementText(), false, caption});
        }
    }
    return xml.hasError() ? QList<MetainfoElement> {} : found;
}

} // namespace

void TestResources::compiledPicturesLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("program icon") << ResourcePaths::programIcon() << QSize(256, 256);
    // The about box frames its picture at 60 by 75; twice that stays sharp.
    QTest::newRow("about picture") << ResourcePaths::aboutPicture() << QSize(120, 150);
}

void TestResources::compiledPicturesLoad()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

void TestResources::themeIconsHaveTheirDirectorySize_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestResources::themeIconsHaveTheirDirectorySize()
{
    QFETCH(int, size);
    const QString path
        = QStringLiteral(TOLVANE_SOURCE_DIR "/resources/icons/hicolor/%1x%1/apps/tolvane.png")
              .arg(size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
}

// A version raised in CMakeLists.txt needs its release notes in the metainfo;
// the launchable must be the desktop entry that is installed.
void TestResources::metainfoDescribesThisVersion()
{
    const QList<MetainfoElement> elements = readMetainfo();
    QVERIFY2(!elements.isEmpty(), qPrintable(metainfoPath));
    QStringList launchables;
    QStringList releases;
    for (const MetainfoElement &element : elements) {
        if (element.name == QLatin1String("launchable"))
            launchables << element.text;
        if (element.name != QLatin1String("release"))
            continue;
        const QString version = element.attributes.value(QLatin1String("version")).toString();
        releases << version;
        QVERIFY2(element.hasDescription,
            qPrintable(QStringLiteral("release %1 has no notes").arg(version)));
    }
    QCOMPARE(launchables, QStringList {QStringLiteral("org.tolvane.Tolvane.desktop")});
    QVERIFY(
        QFileInfo::exists(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/") + launchables.first()));
    QVERIFY(!releases.isEmpty());
    // The newest release comes first; "1.2" and "1.2.0" are one version.
    QString project = QStringLiteral(TOLVANE_VERSION);
    if (project.count(QLatin1Char('.')) == 1)
        project += QStringLiteral(".0");
    QCOMPARE(releases.first(), project);
}

// Each screenshot is a picture of docs/, published under the homepage by its
// file name, with its caption and its true size.
void TestResources::metainfoScreenshotsAreThePictures()
{
    int images = 0;
    for (const MetainfoElement &element : readMetainfo()) {
        if (element.name != QLatin1String("image"))
            continue;
        ++images;
        const QUrl url(element.text);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("tolvane.org"));
        QVERIFY2(url.path().startsWith(QLatin1String("/screenshots/screenshot-")),
            qPrintable(element.text));
        QVERIFY2(!element.caption.isEmpty(), qPrintable(element.text));
        const QString path = QStringLiteral(TOLVANE_SOURCE_DIR "/docs/") + url.fileName();
        const QImage picture(path);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        QCOMPARE(element.attributes.value(QLatin1String("width")).toInt(), picture.width());
        QCOMPARE(element.attributes.value(QLatin1String("height")).toInt(), picture.height());
    }
    QVERIFY(images >= 2);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
