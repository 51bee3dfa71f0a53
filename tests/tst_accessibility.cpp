#include "window/ReplyMemo.h"
#include "window/Umain.h"
#include "window/Uoptions.h"
#include "window/UoptionsDirectoryList.h"
#include "window/UoptionsDriveBox.h"
#include "window/WindowAccessibility.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

// What a screen reader finds in the windows, read through Qt's accessibility
// interfaces as the AT-SPI bridge reads them: each control's role and name,
// the label that labels it, the top level a frame named by its title.
namespace {

QAccessibleInterface *interfaceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = interfaceOf(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The label of object, by the relations the AT-SPI bridge exports: the
// control's "labelled by", or a label's "label for" pointing at it (a list
// view's interface reports no relations of its own).
QObject *labelOf(QObject *object, const QList<QLabel *> &labels)
{
    if (QAccessibleInterface *iface = interfaceOf(object)) {
        const auto relations = iface->relations(QAccessible::Label);
        if (!relations.isEmpty())
            return relations.first().first->object();
    }
    for (QLabel *label : labels) {
        const auto labelled = interfaceOf(label)->relations(QAccessible::Labelled);
        for (const auto &relation : labelled)
            if (relation.first->object() == object)
                return label;
    }
    return nullptr;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setupControls_data();
    void setupControls();
    void setupIsADialogNamedByItsTitle();
    void mainWindowIsAFrameNamedByItsTitle();
    void mainWindowControls();
    void replyIsNamedAndReadable();
};

void TestAccessibility::initTestCase()
{
    installWindowAccessibility();
}

using ControlOf = QWidget *(*)(TFOptions &);
using LabelOfSetup = QLabel *(*)(TFOptions &);
Q_DECLARE_METATYPE(ControlOf)
Q_DECLARE_METATYPE(LabelOfSetup)

void TestAccessibility::setupControls_data()
{
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<LabelOfSetup>("label");
    const LabelOfSetup none = [](TFOptions &) -> QLabel * { return nullptr; };
    QTest::newRow("Enabled says what it enables")
        << ControlOf([](TFOptions &o) -> QWidget * { return o.CBFingerServer; })
        << QStringLiteral("Enabled (Finger server)")
        << LabelOfSetup([](TFOptions &o) { return o.Label2; });
    QTest::newRow("directory list") << ControlOf([](TFOptions &o) -> QWidget * { return o.Path; })
                                    << QStringLiteral("Server directory")
                                    << LabelOfSetup([](TFOptions &o) { return o.Label4; });
    QTest::newRow("drive box") << ControlOf([](TFOptions &o) -> QWidget * { return o.Unidad; })
                               << QStringLiteral("Server drive")
                               << LabelOfSetup([](TFOptions &o) { return o.Label5; });
    QTest::newRow("font button") << ControlOf([](TFOptions &o) -> QWidget * { return o.BFont; })
                                 << QStringLiteral("Text font")
                                 << LabelOfSetup([](TFOptions &o) { return o.Label3; });
    QTest::newRow("font field") << ControlOf([](TFOptions &o) -> QWidget * { return o.EFont; })
                                << QStringLiteral("Text font of the reply") << none;
    QTest::newRow("time-out") << ControlOf([](TFOptions &o) -> QWidget * { return o.SpinEdit1; })
                              << QStringLiteral("Time out in seconds")
                              << LabelOfSetup([](TFOptions &o) { return o.Label1; });
    QTest::newRow("Ok") << ControlOf([](TFOptions &o) -> QWidget * { return o.BOk; })
                        << QStringLiteral("Ok") << none;
    // Reached by Tab after the dialog's own round: named as what they open.
    QTest::newRow("Plans...") << ControlOf([](TFOptions &o) -> QWidget * { return o.BPlans; })
                              << QStringLiteral("Plans") << none;
    QTest::newRow("Server Window")
        << ControlOf([](TFOptions &o) -> QWidget * { return o.BServerWindow; })
        << QStringLiteral("Server window") << none;
    QTest::newRow("server group") << ControlOf([](TFOptions &o) -> QWidget * { return o.Bevel1; })
                                  << QStringLiteral("Finger server") << none;
    QTest::newRow("client group") << ControlOf([](TFOptions &o) -> QWidget * { return o.Bevel2; })
                                  << QStringLiteral("Finger client") << none;
}

// The names stay when the controls' texts change, as the font field's does
// at each font chosen.
void TestAccessibility::setupControls()
{
    QFETCH(ControlOf, control);
    QFETCH(QString, name);
    QFETCH(LabelOfSetup, label);
    TFOptions options;
    options.EFont->setText(QStringLiteral("DejaVu Sans Mono, 12"));
    const QList<QLabel *> labels = options.findChildren<QLabel *>();
    QCOMPARE(nameOf(control(options)), name);
    QCOMPARE(labelOf(control(options), labels), label(options));
    // The frames drawn around the server's and the client's controls are groups.
    if (control(options)->metaObject() == &QFrame::staticMetaObject)
        QCOMPARE(interfaceOf(control(options))->role(), QAccessible::Grouping);
    if (label(options)) {
        label(options)->setText(QStringLiteral("changed"));
        QCOMPARE(labelOf(control(options), labels), label(options));
        QCOMPARE(nameOf(control(options)), name);
    }
}

void TestAccessibility::setupIsADialogNamedByItsTitle()
{
    TFOptions options;
    QAccessibleInterface *iface = interfaceOf(&options);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Dialog);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Setup"));
    // "Enabled" keeps its text; what it enables is also its description.
    QCOMPARE(options.CBFingerServer->text(), QStringLiteral("Enabled"));
    QVERIFY(interfaceOf(options.CBFingerServer)
                ->text(QAccessible::Description)
                .contains(QStringLiteral("Finger queries")));
}

void TestAccessibility::mainWindowIsAFrameNamedByItsTitle()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface *iface = interfaceOf(&form);
    QVERIFY(iface);
    // The AT-SPI bridge calls a Window a frame; a plain widget's Client is a filler.
    QCOMPARE(iface->role(), QAccessible::Window);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Tolvane v. 1.2  1996"));
}

// Every control has a name of its own; the boxes keep theirs, and their
// labels, once they are filled and their labels change.
void TestAccessibility::mainWindowControls()
{
    TForm1 form;
    form.CBHost->setEditText(QStringLiteral("gate"));
    form.CBUser->setEditText(QStringLiteral("ann"));
    form.CBMemo->addItem(QStringLiteral("ann@gate"));
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    const QList<std::tuple<QWidget *, QString, QLabel *>> controls {
        {form.BExit, QStringLiteral("Exit"), nullptr},
        {form.BOptions, QStringLiteral("Options"), nullptr},
        {form.BAbout, QStringLiteral("About"), nullptr},
        {form.BFinger, QStringLiteral("Finger"), nullptr},
        {form.CBHost, QStringLiteral("Host"), form.Label1},
        {form.CBHost->lineEdit(), QStringLiteral("Host"), nullptr},
        {form.CBUser, QStringLiteral("User"), form.Label2},
        {form.CBUser->lineEdit(), QStringLiteral("User"), nullptr},
        {form.CBMemo, QStringLiteral("Memo"), form.Label3},
        {form.EMemo, QStringLiteral("Reply"), nullptr},
    };
    for (const auto &[control, name, label] : controls) {
        QCOMPARE(nameOf(control), name);
        if (label)
            QCOMPARE(labelOf(control, labels), label);
    }
    QCOMPARE(interfaceOf(form.CBHost)->text(QAccessible::Value), QStringLiteral("gate"));
    form.Label1->setText(QStringLiteral("Rechner:"));
    QCOMPARE(labelOf(form.CBHost, labels), form.Label1);
    QCOMPARE(nameOf(form.CBHost), QStringLiteral("Host"));
    QVERIFY(form.BFinger->toolTip().contains(QStringLiteral("Escape")));
}

void TestAccessibility::replyIsNamedAndReadable()
{
    TReplyMemo memo;
    const QByteArray reply = "Login: ann\r\nPlan: none\r\n";
    memo.startReply(QStringLiteral("ann@gate"));
    memo.appendReply(reply.constData(), int(reply.size()));
    memo.refresh();
    QAccessibleInterface *iface = interfaceOf(&memo);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Reply"));
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QVERIFY(text->text(0, text->characterCount()).startsWith(QStringLiteral("Login: ann")));
    QVERIFY(iface->state().readOnly);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
