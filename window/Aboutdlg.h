#pragma once

#include "TolvaneVersion.h"
#include "platform/MachineFacts.h"
#include "platform/ShortText.h"

#include <QDialog>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

// The about box: product, version, credits, the program's icon, a picture and
// a snapshot of facts about the machine. Built anew for every opening.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QLabel *IFoto = nullptr;
    QLabel *UserName = nullptr;
    QLabel *CompanyName = nullptr;
    QLabel *WinVersion = nullptr;
    QLabel *DosVersion = nullptr;
    QLabel *Coprocessor = nullptr;
    QLabel *CPU = nullptr;
    QLabel *FreeMemory = nullptr;
    QLabel *FreeResources = nullptr;
    QLabel *FreeDisk = nullptr;
    QPushButton *Button1 = nullptr;

    void Button1Click();

private:
    static constexpr int CaptionWidth = 112;

    QLabel *caption(const char *name, const QString &text, int top);
    QLabel *value(const char *name, int top, int width);
    void fitCaptions();

    QList<QLabel *> m_captions;
    QList<QLabel *> m_values;
};

// The main window's about-box component: it holds the four texts and, at
// each Execute, gathers the machine's facts into a fresh box.
class TAboutBoxDlg : public QObject
{
    Q_OBJECT

public:
    using FactsSource = std::function<MachineFacts()>;

    explicit TAboutBoxDlg(QObject *parent = nullptr);

    ShortText ProductName = "tolvane";
    ShortText Version = TOLVANE_VERSION;
    // Shown in the user's language while they are these defaults.
    ShortText Copyright = DefaultCopyright;
    ShortText Comments = DefaultComments;
    static constexpr const char *DefaultCopyright
        = QT_TRANSLATE_NOOP("TAboutBox", "Finger client and server for the Linux desktop");
    static constexpr const char *DefaultComments
        = QT_TRANSLATE_NOOP("TAboutBox", "Bug reports and ideas are welcome");

    // Shows the box modally; true when it ended with OK.
    bool Execute();

    // Builds the box that Execute shows, filled with a new snapshot.
    std::unique_ptr<TAboutBox> CreateBox() const;
    // Tests give fixed facts.
    void setFactsSource(FactsSource source) { m_facts = std::move(source); }

private:
    FactsSource m_facts;
};
