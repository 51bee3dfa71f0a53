#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs a test's slots on the offscreen platform with one screen of this size
// (as a netbook's, or a larger one at twice the scale), which draws a frame
// around its windows.
template<typename Test> int runOnScreenOf(int width, int height, int argc, char **argv)
{
    QTemporaryDir directory;
    const QString config = directory.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "small",
        "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication application(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
