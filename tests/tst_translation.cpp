#include "window/Aboutdlg.h"
#include "window/PlanEditor.h"
#include "window/RawBytesDialog.h"
#include "window/Translations.h"
#include "window/Umain.h"
#include "window/Uoptions.h"

#include "client/ReplyRecord.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The window's texts in the user's language: exactly the program's own in an
// English or C locale, German in a German one, with Qt's standard buttons in
// German too.
class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void texts_data();
    void texts();
    void germanTranslationIsComplete();
    void germanTextsFitTheirControls();
    void germanPlanFindings();

private:
    // A few key texts, as the window shows them.
    static QStringList keyTexts();
};

void TestTranslation::cleanup()
{
    installTranslations(QLocale::c());
}

QStringList TestTranslation::keyTexts()
{
    TForm1 form;
    TFOptions options;
    TAboutBox about;
    ReplyRecord record;
    TRawBytesDialog raw(record, nullptr);
    QDialogButtonBox standard(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return {form.windowTitle(), form.BExit->text(), form.BOptions->text(), form.BAbout->text(),
        form.BFinger->text(), form.Label1->text(), form.Label3->text(), options.windowTitle(),
        options.CBFingerServer->text(), options.Label1->text(), options.BOk->text(),
        about.windowTitle(), raw.windowTitle(), standard.button(QDialogButtonBox::Cancel)->text()};
}

void TestTranslation::texts_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QStringList>("expected");
    const QStringList english {QStringLiteral("Tolvane v. 1.2  1996"), QStringLiteral("E&xit"),
        QStringLiteral("&Options"), QStringLiteral("&About"), QStringLiteral("&Finger"),
        QStringLiteral("Host:"), QStringLiteral("Memo:"), QStringLiteral("Setup"),
        QStringLiteral("Enabled"), QStringLiteral("Time Out:"), QStringLiteral("&Ok"),
        QStringLiteral("About"), QStringLiteral("Raw Bytes"), QStringLiteral("Cancel")};
    QTest::newRow("C") << QLocale::c() << false << english;
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << false << english;
    QTest::newRow("en_GB") << QLocale(QStringLiteral("en_GB")) << false << english;
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << true
                           << QStringList {QStringLiteral("Tolvane v. 1.2  1996"),
                                  QStringLiteral("&Beenden"), QStringLiteral("&Optionen"),
                                  QStringLiteral("&Info"), QStringLiteral("&Fingern"),
                                  QStringLiteral("Rechner:"), QStringLiteral("Verlauf:"),
                                  QStringLiteral("Einstellungen"), QStringLiteral("Aktiv"),
                                  QStringLiteral("Zeitlimit:"), QStringLiteral("&OK"),
                                  QStringLiteral("Info"), QStringLiteral("Rohe Bytes"),
                                  QStringLiteral("Abbrechen")};
}

void TestTranslation::texts()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, translated);
    QFETCH(QStringList, expected);
    QCOMPARE(installTranslations(locale), translated);
    QCOMPARE(keyTexts(), expected);
}

// Every text of the program has its German: none is left to show in English.
void TestTranslation::germanTranslationIsComplete()
{
    QFile ts(QStringLiteral(TOLVANE_SOURCE_DIR "/translations/tolvane_de.ts"));
    QVERIFY(ts.open(QIODevice::ReadOnly));
    const QByteArray content = ts.readAll();
    QVERIFY(content.contains("<message>"));
    QVERIFY2(!content.contains("type=\"unfinished\""), "untranslated texts in tolvane_de.ts");
    QVERIFY(!content.contains("type=\"vanished\"") && !content.contains("type=\"obsolete\""));
}

// A translated caption longer than its control would be cut off: the
// controls of Setup and the about box have fixed sizes, the main window's
// buttons the sizes of its layout.
void TestTranslation::germanTextsFitTheirControls()
{
    QVERIFY(installTranslations(QLocale(QStringLiteral("de_DE"))));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TFOptions options;
    TAboutBox about;
    for (const QWidget *window : std::initializer_list<const QWidget *> {&form, &options, &about}) {
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->text().isEmpty() || !button->isVisibleTo(window))
                continue;
            // A push button's size hint has a minimum width of its own; the
            // text and a little room beside it are what must fit.
            QString text = button->text();
            text.remove(u'&');
            const int needed = qobject_cast<const QCheckBox *>(button)
                ? button->sizeHint().width()
                : button->fontMetrics().horizontalAdvance(text) + 8;
            QVERIFY2(needed <= button->width(), qPrintable(text + QStringLiteral(" is cut off")));
        }
    }
    // The about box's captions ("Freier Plattenplatz:") are laid out by hand.
    for (const QLabel *label : about.findChildren<QLabel *>()) {
        if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull())
            continue;
        QVERIFY2(label->sizeHint().width() <= label->width()
                && label->geometry().right() < label->parentWidget()->width(),
            qPrintable(label->text() + QStringLiteral(" is cut off")));
    }
}

// The plan editor shows its findings in German; the lint itself (the
// terminal, JSON) stays English.
void TestTranslation::germanPlanFindings()
{
    QVERIFY(installTranslations(QLocale(QStringLiteral("de_DE"))));
    QTemporaryDir directory;
    QFile plan(directory.filePath(QStringLiteral("ann.pln")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write("a\x1b[2J\nb\r\nc\r\n");
    plan.close();
    TPlanEditor editor(directory.path(), [] { return uint16_t(0); });
    editor.open();
    QCOMPARE(editor.FindingList->count(), 2);
    QCOMPARE(editor.FindingList->item(0)->text(),
        QStringLiteral(
            "1:2: Fehler: Steuerzeichen 0x1B (^[) in Spalte 2: gezeigt als ^[ [TLV002]"));
    QVERIFY2(editor.FindingList->item(1)->text().startsWith(
                 QStringLiteral("1:6: Fehler: gemischte Zeilenenden: diese Zeile endet")),
        qPrintable(editor.FindingList->item(1)->text()));
    QCOMPARE(editor.findings().front().text(),
        QStringLiteral("control character 0x1B (^[) at column 2: shown as ^["));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
