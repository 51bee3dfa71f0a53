/*
 * Lays out an about box with hand-placed labels, fills it with the program's texts and one
 * snapshot of the machine's facts, and shows it modally. Execute has CreateBox build a new
 * TAboutBox, whose constructor places the controls, and then CreateBox writes the values into its
 * labels. The box widens when a translated caption needs more room; for that, caption() and
 * value() list their labels, so they must run before fitCaptions().
 */
#include "window/Aboutdlg.h"

#include "resources/ResourcePaths.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

QFont boxFont(bool bold)
{
    QFont font = QApplication::font();
    // Pixels, not points: the text goes into rows that are 13 pixels high whatever the screen's
    // resolution.
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &place, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Host and processor names come from outside the program; with the automatic format, a text
    // that looks like HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(boxFont(bold));
    label->setGeometry(place);
    // No colour of its own: the text takes the palette's, so a dark theme stays readable.
    return label;
}

QString windowSystemText()
{
    return windowSystemName(QGuiApplication::platformName()) + QStringLiteral(", Qt ")
        + QLatin1String(qVersion());
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    // Having no layout and equal minimum and maximum sizes makes FitOnScreen move the controls
    // onto a scrolled page when the screen is too small.
    setFixedSize(298, 358);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 281, 129);
    ProgramIcon = makeLabel(Panel1, "ProgramIcon", {8, 8, 32, 32}, false);
    ProgramIcon->setScaledContents(true);
    ProductName = makeLabel(Panel1, "ProductName", {56, 8, 189, 13}, true);
    Version = makeLabel(Panel1, "Version", {56, 28, 217, 13}, false);
    Copyright = makeLabel(Panel1, "Copyright", {8, 92, 265, 13}, false);
    Comments = makeLabel(Panel1, "Comments", {8, 112, 265, 13}, false);
    Comments->setWordWrap(true);
    IFoto = makeLabel(Panel1, "IFoto", {216, 8, 60, 75}, false);
    IFoto->setScaledContents(true);
    IFoto->setPixmap(QPixmap(ResourcePaths::aboutPicture()));

    // Captions start at x 12 and are 112 wide, so they end at 124, 4 pixels before the values at
    // 128.
    caption("Label8", tr("User:"), 160);
    UserName = value("UserName", 160, 163);
    caption("Label10", tr("Company:"), 176);
    CompanyName = value("CompanyName", 176, 164);
    caption("Label1", tr("Windows Version:"), 200);
    WinVersion = value("WinVersion", 200, 161);
    caption("Label2", tr("DOS Version:"), 216);
    DosVersion = value("DosVersion", 216, 161);
    caption("Label3", tr("Coprocessor:"), 232);
    Coprocessor = value("Coprocessor", 232, 162);
    caption("Label4", tr("CPU:"), 248);
    CPU = value("CPU", 248, 162);
    caption("Label5", tr("Free Memory:"), 272);
    FreeMemory = value("FreeMemory", 272, 162);
    caption("Label6", tr("Free Resources:"), 288);
    FreeResources = value("FreeResources", 288, 163);
    caption("Label9", tr("Free Disk Space:"), 304);
    FreeDisk = value("FreeDisk", 304, 163);

    Button1 = new QPushButton(tr("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(boxFont(true));
    Button1->setGeometry(118, 328, 62, 26);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TAboutBox::Button1Click);
    fitCaptions();
}

void TAboutBox::Button1Click()
{
    accept();
}

QLabel *TAboutBox::caption(const char *name, const QString &text, int top)
{
    QLabel *label = makeLabel(this, name, {12, top, CaptionWidth, 13}, true);
    label->setText(text);
    m_captions.append(label);
    return label;
}

// A caption in another language may be longer than the column it was drawn
// for: the captions take their text's width, and the values (and the box, if
// need be) move right by as much.
void TAboutBox::fitCaptions()
{
    int widest = CaptionWidth;
    for (const QLabel *label : std::as_const(m_captions))
        widest = qMax(widest, label->sizeHint().width());
    // A widest caption of 140 gives a shift of 28: the values go from x 128 to 156, the box from
    // 298 to 326 wide and the panel from 281 to 309.
    const int shift = widest - CaptionWidth;
    if (shift == 0)
        return;
    for (QLabel *label : std::as_const(m_captions))
        label->resize(widest, label->height());
    for (QLabel *label : std::as_const(m_values))
        label->move(label->x() + shift, label->y());
    setFixedSize(width() + shift, height());
    Panel1->resize(Panel1->width() + shift, Panel1->height());
    IFoto->move(IFoto->x() + shift, IFoto->y());
    // Half the shift keeps the button in the middle: with a shift of 28 it goes from x 118 to 132,
    // and its centre to 163, half of 326.
    Button1->move(Button1->x() + shift / 2, Button1->y());
}

QLabel *TAboutBox::value(const char *name, int top, int width)
{
    QLabel *label = makeLabel(this, name, {128, top, width, 13}, false);
    label->setWordWrap(true);
    m_values.append(label);
    return label;
}

TAboutBoxDlg::TAboutBoxDlg(QObject *parent)
    : QObject(parent)
    , m_facts(gatherMachineFacts)
{ }

// The box has no parent widget, so the returned pointer is its only owner.
std::unique_ptr<TAboutBox> TAboutBoxDlg::CreateBox() const
{
    auto box = std::make_unique<TAboutBox>();
    box->ProductName->setText(ProductName.toDisplayString());
    box->Version->setText(Version.toDisplayString());
    // QT_TRANSLATE_NOOP only marks the defaults; the lookup happens here, under the same TAboutBox
    // context. A text changed from its default is shown as it was set.
    const auto inLanguage = [](const ShortText &text, const char *defaultText) {
        return text == ShortText(defaultText) ? TAboutBox::tr(defaultText) : text.toDisplayString();
    };
    box->Copyright->setText(inLanguage(Copyright, DefaultCopyright));
    box->Comments->setText(inLanguage(Comments, DefaultComments));
    box->setWindowTitle(TAboutBox::tr("About %1").arg(ProductName.toDisplayString()));

    // Asked once, so that free memory and free resources are worked out from the same available
    // bytes. An empty source gives default facts, as calling it would throw.
    const MachineFacts facts = m_facts ? m_facts() : MachineFacts();
    box->UserName->setText(facts.userName);
    box->CompanyName->setText(facts.hostName);
    box->WinVersion->setText(windowSystemText());
    box->DosVersion->setText(facts.operatingSystem);
    box->Coprocessor->setText(
        facts.hasFloatingPointUnit ? TAboutBox::tr("Present") : TAboutBox::tr("Not Present"));
    box->CPU->setText(facts.processor);
    box->FreeMemory->setText(formatFreeMemory(facts.availableMemoryBytes));
    box->FreeResources->setText(
        formatFreeResources(facts.availableMemoryBytes, facts.totalMemoryBytes));
    box->FreeDisk->setText(formatFreeDisk(facts.freeDiskBytes));
    // The value labels are narrow: the whole text is a tooltip away.
    for (QLabel *label :
        {box->UserName, box->CompanyName, box->WinVersion, box->DosVersion, box->CPU})
        label->setToolTip(label->text());

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(ResourcePaths::programIcon());
    box->ProgramIcon->setPixmap(icon.pixmap(32, 32));
    return box;
}

bool TAboutBoxDlg::Execute()
{
    std::unique_ptr<TAboutBox> box = CreateBox();
    // Fitting comes first because it may shrink the window, and centring works from the window's
    // size.
    FitOnScreen(box.get());
    CenterOnScreen(box.get());
    // Button1Click ends exec with Accepted; Escape or closing the window ends it with Rejected,
    // and Execute returns false.
    const bool ok = box->exec() == QDialog::Accepted;
    // Released once the event being handled is done, as a box closed from
    // within its own handler must not be deleted under it.
    box.release()->deleteLater();
    return ok;
}
