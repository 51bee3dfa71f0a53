// The plan editor at twice the scale on a 1280x800 screen, that is on a
// screen of 640x400: the previews go under the list of plans, in shorter views, so
// that the window fits whole without a scroll area.
#include "tst_screensupport.h"

#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/PlanEditor.h"
#include "window/PlanPreview.h"
#include "window/ReplyMemo.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

class TestPlanEditorScaled : public QObject
{
    Q_OBJECT

private slots:
    void previewsStackUnderTheText();
};

void TestPlanEditorScaled::previewsStackUnderTheText()
{
    UserMessages::setMessageSink([](const QString &) {});
    QTemporaryDir directory;
    QFile plan(directory.filePath(QStringLiteral("ann.pln")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("Hello\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n");
    plan.close();
    // Another window of the program, whose frame stands in for the editor's.
    QWidget main;
    main.resize(100, 80);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    TPlanEditor editor(directory.path(), [] { return uint16_t(0); });
    editor.open();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(area.size(), QSize(640, 400));
    QVERIFY(!editor.findChild<QScrollArea *>());
    QCOMPARE(editor.Preview->parentWidget()->objectName(), QStringLiteral("SideSplitter"));
    QTRY_VERIFY2(area.contains(editor.frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(editor.frameGeometry().x())
                       .arg(editor.frameGeometry().y())
                       .arg(editor.frameGeometry().width())
                       .arg(editor.frameGeometry().height())));
    // Each control is there to be used: none is squeezed out of sight.
    const QList<QWidget *> controls {editor.BSave, editor.BFix, editor.TextEdit,
        editor.Preview->replyView(), editor.Preview->terminalView()};
    for (QWidget *control : controls) {
        // A view keeps two lines at least, a button its height.
        const int least = qobject_cast<QPlainTextEdit *>(control)
            ? control->fontMetrics().height() * 2
            : control->minimumSizeHint().height();
        QVERIFY2(control->isVisible() && control->height() >= least,
            qPrintable(control->objectName() + u' ' + QString::number(control->height())));
    }
    // The views start at the top, as the text does.
    QTest::qWait(50);
    QCOMPARE(editor.Preview->replyView()->verticalScrollBar()->value(), 0);
    UserMessages::setMessageSink({});
}

int main(int argc, char **argv)
{
    return runOnScreenOf<TestPlanEditorScaled>(640, 400, argc, argv);
}

#include "tst_planeditorscaled.moc"
