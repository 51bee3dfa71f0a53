/*
 * Builds the Setup dialog and carries settings between its controls and the state that Program()
 * returns. Each opening runs from showEvent to FormActivate, which loads the controls; Ok writes
 * the time-out, the directory and the server switch back. A font picked in the font dialog goes
 * into the settings at once, so closing without Ok drops the other entries but keeps the font.
 * Choosing a drive opens a directory in Path, and the directories Path reports are remembered
 * under their drive for the next choice.
 */
#include "window/Uoptions.h"

#include "core/ProgramState.h"
#include "core/Settings.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "window/FitOnScreen.h"
#include "window/ReplyFont.h"
#include "window/ServerWindowLauncher.h"
#include "window/TextFont.h"
#include "window/UoptionsDirectoryList.h"
#include "window/UoptionsDriveBox.h"
#include "window/UoptionsFontDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

namespace {

// Hands the widget back with its own type, so that a control can be made, named and placed in one
// expression.
template<typename W> W *place(W *widget, const char *name, int left, int top)
{
    widget->setObjectName(QLatin1String(name));
    widget->move(left, top);
    return widget;
}

template<typename W> W *place(W *widget, const char *name, int left, int top, int w, int h)
{
    place(widget, name, left, top);
    widget->resize(w, h);
    return widget;
}

// Plain text keeps a translated caption from being taken for markup. The label is sized here
// because no layout does it.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = place(new QLabel(caption, parent), name, left, top);
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    return label;
}

QFrame *makeBevel(QWidget *parent, const char *name, int left, int top, int w, int h)
{
    auto *bevel = place(new QFrame(parent), name, left, top, w, h);
    bevel->setFrameStyle(QFrame::Box | QFrame::Raised);
    return bevel;
}

// Works on a copy of the widget's font, so that the pixel size inherited from the dialog stays.
void makeBold(QWidget *widget)
{
    QFont bold = widget->font();
    bold.setBold(true);
    widget->setFont(bold);
}

// Path bytes are in the file system's encoding; BOkClick turns the name back with encodeName.
QString directoryName(const ShortText &path)
{
    return QFile::decodeName(path.bytes());
}

} // namespace

TFOptions *FOptions = nullptr;

// The font is set before the controls are made, since makeLabel and makeBold measure and copy what
// they inherit. Its size is in pixels, like the fixed positions in createControls. connectControls
// needs the controls to exist.
TFOptions::TFOptions(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FOptions"));
    setWindowTitle(tr("Setup"));
    QFont dialogFont = font();
    dialogFont.setPixelSize(13);
    setFont(dialogFont);
    setFixedSize(ClientWidth, ClientHeight);
    setSizeGripEnabled(false);
    createControls();
    connectControls();
    FitOnScreen(this);
}

// The global pointer is cleared only when it points here, so that destroying another instance
// leaves it alone.
TFOptions::~TFOptions()
{
    if (FOptions == this)
        FOptions = nullptr;
}

// Takes no ownership: the pointer turns null when the launcher is destroyed. FormActivate reads
// it, so a launcher set while the dialog is open enables the button at the next opening.
void TFOptions::setServerWindows(ServerWindowLauncher *launcher)
{
    m_serverWindows = launcher;
}

void TFOptions::createControls()
{
    // The frames come first so that the controls they frame lie above them.
    Bevel1 = makeBevel(this, "Bevel1", 8, 24, 393, 129);
    Bevel2 = makeBevel(this, "Bevel2", 8, 176, 393, 73);
    Label2 = makeLabel(this, "Label2", tr("Finger server:"), 8, 8);
    CBFingerServer = place(new QCheckBox(tr("Enabled"), this), "CBFingerServer", 16, 32, 81, 17);
    makeBold(CBFingerServer);
    Label4 = makeLabel(this, "Label4", tr("Server Directory:"), 16, 56);
    Path = place(new TDirectoryListBox(this), "Path", 16, 72, 217, 73);
    Label5 = makeLabel(this, "Label5", tr("Server Drive:"), 240, 56);
    Unidad = place(new TDriveComboBox(this), "Unidad", 240, 72, 153, 22);
    Label3 = makeLabel(this, "Label3", tr("Finger Client:"), 8, 160);
    BFont = place(new QPushButton(tr("&Text Font"), this), "BFont", 16, 184, 97, 25);
    // A dialog's push buttons are auto-default unless told otherwise: Enter would press the
    // focused one. With this off, Enter goes to Ok even while this button has the focus.
    BFont->setAutoDefault(false);
    EFont = place(new QLineEdit(this), "EFont", 128, 184, 265, 25);
    EFont->setReadOnly(true);
    Label1 = makeLabel(this, "Label1", tr("Time Out:"), 16, 224);
    makeBold(Label1);
    // Measured again, since the bold text is wider than the one makeLabel measured.
    Label1->adjustSize();
    SpinEdit1 = place(new QSpinBox(this), "SpinEdit1", 88, 216, 41, 26);
    // Whole seconds; FormActivate clamps the stored time-out to the same limits.
    SpinEdit1->setRange(1, 30);
    SpinEdit1->setValue(1);
    makeBold(SpinEdit1);
    BOk = place(new QPushButton(tr("&Ok"), this), "BOk", 152, 256, 113, 25);
    BOk->setDefault(true);
    BServerWindow
        = place(new QPushButton(tr("Server &Window"), this), "BServerWindow", 240, 29, 153, 22);
    BServerWindow->setAutoDefault(false);
    BPlans = place(new QPushButton(tr("&Plans..."), this), "BPlans", 16, 256, 97, 25);
    BPlans->setAutoDefault(false);
    nameControls();
    FontDialog1 = new TFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));

    // The dialog's own round first, as it always was; the newer buttons come
    // after it, so that Tab reaches them without changing where it went before.
    const QList<QWidget *> tabOrder {
        BFont, SpinEdit1, BOk, CBFingerServer, EFont, Unidad, Path, BPlans, BServerWindow};
    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// What a screen reader says of each control: its own name, never its
// changing text, and the label that stands before it, whatever that label
// says later.
void TFOptions::nameControls()
{
    Bevel1->setAccessibleName(tr("Finger server"));
    Bevel2->setAccessibleName(tr("Finger client"));
    // "Enabled" alone does not say what it switches on.
    CBFingerServer->setAccessibleName(tr("Enabled (Finger server)"));
    CBFingerServer->setAccessibleDescription(tr(
        "Answers Finger queries from other computers with the plan files of the server directory"));
    Path->setAccessibleName(tr("Server directory"));
    Unidad->setAccessibleName(tr("Server drive"));
    // The drop-down list is a widget of its own and does not take the box's name.
    Unidad->view()->setAccessibleName(tr("Server drive"));
    BFont->setAccessibleName(tr("Text font"));
    EFont->setAccessibleName(tr("Text font of the reply"));
    SpinEdit1->setAccessibleName(tr("Time out in seconds"));
    BOk->setAccessibleName(tr("Ok"));
    BPlans->setAccessibleName(tr("Plans"));
    BServerWindow->setAccessibleName(tr("Server window"));
    Label2->setBuddy(CBFingerServer);
    Label4->setBuddy(Path);
    Label5->setBuddy(Unidad);
    Label3->setBuddy(BFont);
    Label1->setBuddy(SpinEdit1);
}

void TFOptions::connectControls()
{
    connect(
        BOk, &QPushButton::clicked, this, [this] { UserMessages::guarded([&] { BOkClick(); }); });
    // The font dialog opens once the button's handler has returned.
    connect(
        BFont, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BFontClick(); }); }, Qt::QueuedConnection);
    // Queued: no window is opened from inside the dialog's own handler.
    connect(BServerWindow, &QPushButton::clicked, this, [this] {
        // The launcher may have gone since the button was enabled.
        if (m_serverWindows)
            m_serverWindows->queueOpen();
    });
    connect(BPlans, &QPushButton::clicked, this, &TFOptions::plansRequested);
    // activated comes only from a choice by the user, not from changes made in code, so Refresh
    // does not lead to UnidadChange and move the directory.
    connect(Unidad, &QComboBox::activated, this,
        [this] { UserMessages::guarded([&] { UnidadChange(); }); });
    connect(Path, &TDirectoryListBox::directoryChanged, this,
        [this](const QString &directory) { rememberDirectory(directory); });
}

// The font must be sized in points: pointSize gives -1 for one sized in pixels.
QString TFOptions::describeFont(const QFont &font)
{
    return font.family() + QStringLiteral(", ") + QString::number(font.pointSize());
}

// The drives are read again before the directory is set, so that a directory reported by Path is
// filed under a drive that is still mounted.
void TFOptions::FormActivate()
{
    TProgramState &state = Program();
    // Milliseconds become whole seconds within the box's range: 2500 gives 2, 500 gives 0 and is
    // raised to 1, 45000 gives 45 and is cut to 30.
    SpinEdit1->setValue(qBound(1, state.TimeOutMs / 1000, 30));
    Unidad->Refresh();
    if (!Path->SetDirectory(directoryName(state.ServerPath))) {
        UserMessages::ShowMessage(tr("Invalid entry in .ini file"));
        // Replaced in the settings at once, so the new path stays even when the dialog is closed
        // without Ok.
        state.ServerPath = Settings::defaultServerPath();
        // The program's own data directory may not have been made yet.
        const QString fallback = directoryName(state.ServerPath);
        ForceDirectories(fallback);
        Path->SetDirectory(fallback);
    }
    CBFingerServer->setChecked(state.FingerServerEnabled);
    BServerWindow->setEnabled(m_serverWindows && m_serverWindows->available());
    EFont->setText(describeFont(TextFont()));
}

// The settings are written before accept, which ends exec and lets the main window read them.
void TFOptions::BOkClick()
{
    TProgramState &state = Program();
    state.TimeOutMs = SpinEdit1->value() * 1000;
    // With no directory in the list, the stored path is kept.
    if (!Path->Directory().isEmpty())
        state.ServerPath = ShortText(QFile::encodeName(Path->Directory()));
    state.FingerServerEnabled = CBFingerServer->isChecked();
    accept();
}

// Works on the shared reply font directly, without waiting for Ok; a cancelled choice leaves font
// and face name as they were.
void TFOptions::BFontClick()
{
    TProgramState &state = Program();
    FontDialog1->Font = TextFont();
    if (!FontDialog1->Execute(this))
        return;
    // The settings keep the configured face unless another one was picked.
    state.TextFontName
        = ReplyFontNameAfterChoice(state.TextFontName, TextFont(), FontDialog1->Font);
    // Assigned only after the face name is worked out, because that step compares the old font
    // with the new one.
    TextFont() = FontDialog1->Font;
    EFont->setText(describeFont(TextFont()));
}

// Goes back to where the user last was on that drive: with "/home/plans" remembered for "/home",
// choosing "/home" opens "/home/plans". If that can no longer be entered, the mount point itself
// is opened.
void TFOptions::UnidadChange()
{
    const QString drive = Unidad->Drive();
    const QString remembered = m_driveDirectories.value(drive);
    Path->OpenDirectory(TDirectoryListBox::canEnter(remembered) ? remembered : drive);
}

// One directory is kept for each drive, the latest replacing the one before. With "/" and "/home"
// mounted, "/home/plans" is filed under "/home", the longest mount point that holds it.
void TFOptions::rememberDirectory(const QString &directory)
{
    m_driveDirectories.insert(Unidad->DriveOf(directory), directory);
}

void TFOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window that comes back from being minimised is no new opening.
    if (m_open || event->spontaneous())
        return;
    // Set before FormActivate, which may put up a message and let further events in.
    m_open = true;
    BFont->setFocus();
    UserMessages::guarded([&] { FormActivate(); });
}

// Ok, Escape and the close button all hide the dialog, so the next show counts as a new opening.
// Minimising hides it spontaneously and leaves the flag set.
void TFOptions::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_open = false;
}
