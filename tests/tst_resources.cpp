#include "resources/ResourcePaths.h"

#include <QImage>
#include <QTest>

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
};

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

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
