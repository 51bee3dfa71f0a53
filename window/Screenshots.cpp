/*
 * Builds the main window and the about box with made-up content, grabs each to a PNG file, and
 * leaves the Setup picture to saveSetupScreenshot. A directory that can not be created ends the
 * run at once. A picture that can not be written is only reported on stderr: the later ones are
 * still made, and the result is then 1.
 */
#include "window/Screenshots.h"

#include "window/Aboutdlg.h"
#include "window/QueryHistory.h"
#include "window/ReplyMemo.h"
#include "window/Umain.h"
#include "window/UoptionsScreenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>

#include <cstdio>

namespace {

const char SampleReply[] = "Login: ann                              Name: Ann Example\r\n"
                           "Directory: /home/ann                    Shell: /bin/bash\r\n"
                           "On since Mon Mar  4 09:12 (CET) on pts/0 from gate\r\n"
                           "No mail.\r\n"
                           "Plan:\r\n"
                           "Answering finger queries with Tolvane.\r\n";

void fillSampleWindow(TForm1 &form)
{
    for (const char *host : {"gate", "localhost", "finger.example.org"})
        QueryHistory::appendItem(form.CBHost, ShortText(host));
    for (const char *user : {"ann", "bob", ""})
        QueryHistory::appendItem(form.CBUser, ShortText(user));
    for (const char *memo : {"ann@gate", "bob@localhost", "@finger.example.org"})
        QueryHistory::appendItem(form.CBMemo, ShortText(memo));
    // A combo box can make its first item current by itself; -1 leaves CBMemo with no entry
    // chosen.
    form.CBMemo->setCurrentIndex(-1);
    QueryHistory::setBoxText(form.CBHost, ShortText("gate"));
    QueryHistory::setBoxText(form.CBUser, ShortText("ann"));
    QFont replyFont(QStringLiteral("Courier New"));
    replyFont.setPointSize(8);
    form.EMemo->setFont(replyFont);
    // SampleReply is an array, so sizeof gives its length with the closing NUL; taking off 1 keeps
    // that NUL out of the reply.
    form.ShowReply(SampleReply, int(sizeof SampleReply - 1));
}

bool save(QWidget &widget, const QString &path)
{
    widget.show();
    // Handles the layout and paint events that show() has posted, so that the grab finds the
    // window laid out.
    QApplication::processEvents();
    if (widget.grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "tolvane: cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return false;
}

} // namespace

int renderScreenshots(const QString &directory)
{
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr, "tolvane: cannot create %s\n", qPrintable(directory));
        return 1;
    }
    const QDir target(directory);

    TForm1 form;
    fillSampleWindow(form);
    bool ok = save(form, target.filePath(QStringLiteral("screenshot-main.png")));

    TAboutBoxDlg about;
    about.setFactsSource([] {
        MachineFacts facts = gatherMachineFacts();
        // The picture goes into documentation: no real names in it.
        facts.userName = QStringLiteral("Ann Example");
        facts.hostName = QStringLiteral("gate");
        return facts;
    });
    const std::unique_ptr<TAboutBox> box = about.CreateBox();
    // save() stands before ok so that && can not skip it: the box is drawn even when the main
    // window's picture failed, and that earlier failure still counts.
    ok = save(*box, target.filePath(QStringLiteral("screenshot-about.png"))) && ok;

    const QString setup = target.filePath(QStringLiteral("screenshot-setup.png"));
    if (!saveSetupScreenshot(setup)) {
        std::fprintf(
            stderr, "tolvane: cannot write %s\n", qPrintable(QDir::toNativeSeparators(setup)));
        ok = false;
    }
    return ok ? 0 : 1;
}
