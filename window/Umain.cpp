#include "window/Umain.h"

#include "platform/UserMessages.h"
#include "platform/WindowTimer.h"
#include "resources/ResourcePaths.h"
#include "window/Aboutdlg.h"
#include "window/QueryHistory.h"
#include "window/ReplyMemo.h"
#include "window/ServerWindow.h"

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

} // namespace

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tolvane v. 1.2  1996"));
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
    BExit = makeButton(this, "BExit", QStringLiteral("E&xit"));
    BOptions = makeButton(this, "BOptions", QStringLiteral("&Options"));
    BAbout = makeButton(this, "BAbout", QStringLiteral("&About"));
    BFinger = makeButton(this, "BFinger", QStringLiteral("&Finger"));
    BFinger->setDefault(true);
    CBHost = makeCombo(this, "CBHost", true);
    CBUser = makeCombo(this, "CBUser", true);
    CBMemo = makeCombo(this, "CBMemo", false);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Host:"));
    Label2 = makeLabel(this, "Label2", QStringLiteral("User:"));
    Label3 = makeLabel(this, "Label3", QStringLiteral("Memo:"));
    Label1->setBuddy(CBHost);
    Label2->setBuddy(CBUser);
    Label3->setBuddy(CBMemo);
    EMemo = new TReplyMemo(this);
    EMemo->setObjectName(QStringLiteral("EMemo"));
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

void TForm1::connectControls()
{
    connect(BExit, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BExitClick(); }); });
    connect(BOptions, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BOptionsClick(); }); });
    connect(BAbout, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BAboutClick(); }); });
    connect(BFinger, &QPushButton::clicked, this,
        [this] { UserMessages::guarded([&] { BFingerClick(); }); });
    connect(CBMemo, &QComboBox::activated, this,
        [this](int index) { UserMessages::guarded([&] { CBMemoChange(index); }); });
    connect(Timer1, &WindowTimer::timeout, this,
        [this] { UserMessages::guarded([&] { Timer1Timer(); }); });
    connectReplyActions();
    addServerWindowShortcut(this);
}

void TForm1::ShowReply(const char *buffer, int count)
{
    EMemo->appendReply(buffer, count);
}

void TForm1::RecordQuery()
{
    QueryHistory::record(CBHost, CBUser, CBMemo);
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
