// The main window: its controls, layout, start-up, options and close.
#include "window/Umain.h"

#include "core/ProgramState.h"
#include "core/ServerSettings.h"
#include "core/Settings.h"
#include "core/StartupSteps.h"
#include "platform/ServerFence.h"
#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "resources/ResourcePaths.h"
#include "server/FingerServer.h"
#include "sockets/ClientSocket.h"
#include "window/Aboutdlg.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/MainLayout.h"
#include "window/QueryHistory.h"
#include "window/ReplyFont.h"
#include "window/ReplyMemo.h"
#include "window/ServerWindowLauncher.h"
#include "window/TextFont.h"
#include "window/Uoptions.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->resize(label->width(), label->fontMetrics().height());
    return label;
}

QComboBox *makeCombo(QWidget *parent, const char *name, bool editable)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    // Only the history rules add items; Enter in the box must not.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    if (editable) {
        box->lineEdit()->setMaxLength(int(ShortText::MaxLength));
        // The request is the text exactly as typed: Qt's inline completion
        // would add the rest of a remembered name to it. The list still
        // offers every remembered entry.
        box->setCompleter(nullptr);
    }
    box->resize(box->width(), box->sizeHint().height());
    return box;
}

void place(QWidget *control, const ControlPlace &at)
{
    // Qt shows a negative size as an empty control.
    control->setGeometry(at.left, at.top, at.width, at.height);
}

int16_t size16(int pixels)
{
    return int16_t(qMin(pixels, 32767));
}

} // namespace

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Tolvane v. 1.2  1996"));
    setWindowIcon(QIcon(ResourcePaths::programIcon()));
    QFont windowFont = font();
    windowFont.setPixelSize(13);
    setFont(windowFont);
    createControls();
    connectControls();
    move(29, 72);
    resize(CreationWidth, CreationHeight);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createControls()
{
    BExit = makeButton(this, "BExit", tr("E&xit"));
    BOptions = makeButton(this, "BOptions", tr("&Options"));
    BAbout = makeButton(this, "BAbout", tr("&About"));
    BFinger = makeButton(this, "BFinger", tr("&Finger"));
    BFinger->setDefault(true);
    CBHost = makeCombo(this, "CBHost", true);
    CBUser = makeCombo(this, "CBUser", true);
    CBMemo = makeCombo(this, "CBMemo", false);
    Label1 = makeLabel(this, "Label1", tr("Host:"));
    Label2 = makeLabel(this, "Label2", tr("User:"));
    Label3 = makeLabel(this, "Label3", tr("Memo:"));
    Label1->setBuddy(CBHost);
    Label2->setBuddy(CBUser);
    Label3->setBuddy(CBMemo);
    EMemo = new TReplyMemo(this);
    EMemo->setObjectName(QStringLiteral("EMemo"));
    nameControls();
    Timer1 = new WindowTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    AboutBoxDlg1 = new TAboutBoxDlg(this);
    AboutBoxDlg1->setObjectName(QStringLiteral("AboutBoxDlg1"));

    const QList<QWidget *> tabOrder {
        CBHost, CBUser, CBMemo, EMemo, BExit, BOptions, BAbout, BFinger};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // The keyboard starts where the tab order starts, in the host box.
    CBHost->setFocus(Qt::OtherFocusReason);
}

// What a screen reader says of each control: a name of its own, so that a
// filled box is not named by what was typed into it, and the label before it.
void TForm1::nameControls()
{
    BExit->setAccessibleName(tr("Exit"));
    BOptions->setAccessibleName(tr("Options"));
    BAbout->setAccessibleName(tr("About"));
    BFinger->setAccessibleName(tr("Finger"));
    BFinger->setToolTip(tr("Ask the host for the user (Enter). Escape stops a running query."));
    const QList<std::pair<QComboBox *, QString>> boxes {
        {CBHost, tr("Host")}, {CBUser, tr("User")}, {CBMemo, tr("Memo")}};
    for (const auto &[box, name] : boxes) {
        box->setAccessibleName(name);
        box->view()->setAccessibleName(name);
        if (box->lineEdit())
            box->lineEdit()->setAccessibleName(name);
    }
}

void TForm1::connectControls()
{
    connect(BExit, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BExitClick(); }); });
    // The dialogs run their own event loop, and the options change the
    // server: both start once the button's handler (or its shortcut's) has returned.
    connect(
        BOptions, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BOptionsClick(); }); }, Qt::QueuedConnection);
    connect(
        BAbout, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BAboutClick(); }); }, Qt::QueuedConnection);
    connect(BFinger, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BFingerClick(); }); });
    connect(CBMemo, &QComboBox::activated, this,
        [this](int index) { UserMessages::guarded([&] { CBMemoChange(index); }); });
    connectReplyActions();
    ServerWindows = new ServerWindowLauncher(*this, [this] { return Server; });
}

void TForm1::BExitClick()
{
    close();
}

void TForm1::BAboutClick()
{
    AboutBoxDlg1->Execute();
}

void TForm1::CBMemoChange(int index)
{
    if (index < 0)
        return;
    QueryHistory::takeMemoItem(CBHost, CBUser, CBMemo, index);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UserMessages::guarded([&] { FormResize(); });
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    frameMayHaveChanged();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    frameMayHaveChanged();
}

bool TForm1::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        frameMayHaveChanged();
    return handled;
}

// The layout is measured on the outer window, whose frame a window manager
// adds only after the window was shown: the first frame that becomes known
// makes the whole window the creation size, and every change of the frame
// lays the controls out again, so the first picture is the one a resize to
// the same size would give.
void TForm1::frameMayHaveChanged()
{
    const QSize frame = frameGeometry().size() - size();
    if (frame == m_frame)
        return;
    m_frame = frame;
    if (!m_outerSizeSet && (frame.width() > 0 || frame.height() > 0)) {
        m_outerSizeSet = true;
        resize(QSize(CreationWidth, CreationHeight) - frame);
        // Centred on the creation size now that the frame is counted in it.
        CenterOnScreen(this);
    }
    UserMessages::guarded([&] { FormResize(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool mayClose = true;
    UserMessages::guarded([&] { mayClose = m_closed || FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    UserMessages::guarded([&] { FormClose(); });
    event->accept();
}

// The Finger button is the window's default button: Enter in the boxes presses
// it; on another button Enter presses that button.
void TForm1::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter || !plain) {
        QWidget::keyPressEvent(event);
        return;
    }
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    QPushButton *target = focused ? focused : BFinger;
    if (target->isEnabled())
        target->animateClick();
}

void TForm1::FormResize()
{
    const QRect outer = frameGeometry();
    MainLayoutInput input;
    input.windowWidth = size16(outer.width());
    input.windowHeight = size16(outer.height());
    input.labelHeight = size16(Label1->height());
    input.hostHeight = size16(CBHost->height());
    input.userHeight = size16(CBUser->height());
    input.memoHeight = size16(CBMemo->height());
    const std::optional<MainLayout> layout = computeMainLayout(input);
    if (!layout)
        return;
    place(Label1, layout->Label1);
    place(Label2, layout->Label2);
    place(Label3, layout->Label3);
    place(CBHost, layout->CBHost);
    place(CBUser, layout->CBUser);
    place(CBMemo, layout->CBMemo);
    place(BExit, layout->BExit);
    place(BOptions, layout->BOptions);
    place(BAbout, layout->BAbout);
    place(BFinger, layout->BFinger);
    place(EMemo, layout->EMemo);
}

void TForm1::FormCreate(const QList<QByteArray> &arguments)
{
    TProgramState &state = Program();
    // The sockets come first, before any setting is read: the query binds the
    // connection's events, the server its own.
    ClientSocket = new TClientSocket(this);
    FingerQueryHost &queryPlace = *this;
    m_query = std::make_unique<FingerQuery>(queryPlace, ClientSocket, Timer1, ReplyBuffer);
    m_query->bindEvents();
    Server = new FingerServer(
        Program().LogFile, [] { return Program().ServerPath; }, this);
    state.FingerPort = 79;
    Server->InitConnectionTable();

    SettingsFile = std::make_unique<TIniFile>(StartupSteps::run(state));

    state.TimeOutMs = Settings::readTimeOutMs(*SettingsFile);
    state.TextFontName = Settings::readFontName(*SettingsFile);
    state.TextFontSize = Settings::readFontSize(*SettingsFile);
    QueryHistory::load(*SettingsFile, CBHost, CBUser, CBMemo);
    applyReplyFont();
    CenterOnScreen(this);
    Timer1->setInterval(state.TimeOutMs);
    if (state.FingerServerEnabled)
        startServer();
    show();
    runCommandLineQuery(arguments);
}

void TForm1::applyReplyFont()
{
    TProgramState &state = Program();
    EMemo->setFont(ReplyFont(state.TextFontName, state.TextFontSize));
    TextFont() = EMemo->font();
}

void TForm1::runCommandLineQuery(const QList<QByteArray> &arguments)
{
    if (arguments.size() == 1)
        fingerAddress(arguments.front());
}

// Also a restart: the server's settings are read at each start, so that a
// changed settings file takes effect with the next Options.
void TForm1::startServer()
{
    Server->FingerPort = Program().FingerPort;
    if (SettingsFile)
        ServerSettings::configure(*Server, *SettingsFile);
    // A process that serves the network gains no privileges by what it runs.
    ServerFence::forbidNewPrivileges();
    Server->StartServer();
}

// Runs the options dialog, then applies and saves what it holds, however the
// dialog was closed.
void TForm1::BOptionsClick()
{
    if (!FOptions)
        return;
    FitOnScreen(FOptions);
    CenterOnScreen(FOptions);
    FOptions->exec();

    TProgramState &state = Program();
    EMemo->setFont(TextFont());
    Timer1->setInterval(state.TimeOutMs);
    // Restarted even when nothing changed; a cleared switch leaves it stopped.
    Server->StopServer();
    if (state.FingerServerEnabled)
        startServer();
    // The settings object is gone once the window has closed.
    if (SettingsFile)
        Settings::saveParameters(*SettingsFile, state.FingerServerEnabled, state.TimeOutMs,
            state.TextFontName, EMemo->font().pointSize(), state.ServerPath);
}

bool TForm1::FormCloseQuery()
{
    const int count = Server ? Server->CountActiveSlots() : 0;
    if (count <= 0)
        return true;
    const QString question
        = tr(" There is %1 active connections. Are you sure that you want to stop the server?")
              .arg(count);
    return UserMessages::ConfirmOkCancel(tr("Warning"), question);
}

void TForm1::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    SettingsFile.reset();
    // The query goes with its connection; freeing the server frees
    // ServerSocket, which closes every connection without events.
    m_query.reset();
    delete ClientSocket;
    ClientSocket = nullptr;
    delete Server;
    Server = nullptr;
    Program().LogFile.close();
}
