/*
 * Edits the plan files of one server directory, with a list to choose from, a text box, a list of
 * findings and a preview that follows the typing. showBytes() splits a file's bytes into lines and
 * decodes them for the box; contentBytes() builds the bytes again from the box, the line ends and
 * the encoding in force, and preview, checks and save all use its result. Commands such as new,
 * rename, delete and save run through queue(), after the handler that started them has returned.
 * Before another plan is chosen or made, or the window closes, afterChangesSettled() deals with
 * unsaved text.
 */
#include "window/PlanEditor.h"

#include "plans/PlanText.h"
#include "platform/UserMessages.h"
#include "window/CenterOnScreen.h"
#include "window/FitOnScreen.h"
#include "window/PlanPreview.h"
#include "window/ReplyMemo.h"
#include "window/TabStops.h"
#include "window/TextFont.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Each change of the text starts the timer again, so the preview and the checks run once the
// typing has paused this long, not at each key.
constexpr int PreviewDelayMs = 150;
// A block's user state in a plan of mixed line ends: how the file ended that line.
constexpr int EndsInLf = 0;
constexpr int EndsInCrLf = 1;
// A finding's column, beside its line in Qt::UserRole.
constexpr int ColumnRole = Qt::UserRole + 1;

// The suffix is compared with its case: "smith.pln" gives "smith", while "smith.PLN" stays whole.
QString nameWithoutSuffix(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".pln")) ? fileName.chopped(4) : fileName;
}

// The text box would make a carriage return inside a line into a line break
// of its own; it stands there as the symbol for one, and a save writes it back.
constexpr char16_t CarriageReturnSymbol = 0x240D;

// A finding is a sentence, and a plan's mark ("the answer to an empty query")
// one too: they wrap rather than run off the list's edge.
void wrapItems(QListWidget *list)
{
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the items out again when the list changes its width, so that the wrapping follows it.
    list->setResizeMode(QListView::Adjust);
}

// The editor has an enumeration of its own, whose values are also the item data of EncodingBox;
// this maps it to the one that PlanText takes.
PlanText::Encoding planEncoding(TPlanEditor::Encoding encoding)
{
    return encoding == TPlanEditor::Encoding::Utf8 ? PlanText::Encoding::Utf8
                                                   : PlanText::Encoding::Latin1;
}

// A mark's background: the palette's base tinted toward the colour, so that
// the palette's text stays readable on it in a light theme and a dark one.
QColor markColour(const QPalette &palette, const QColor &tint)
{
    const QColor base = palette.color(QPalette::Base);
    // Three parts of the base to two of the tint. The red of an error, (220, 40, 40), on a white
    // base gives (241, 169, 169), and on a black one (88, 16, 16).
    const auto mix = [](int a, int b) { return (a * 3 + b * 2) / 5; };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
        mix(base.blue(), tint.blue()));
}

// Error leaves the switch for the red at the end, which also serves a value outside the
// enumeration. Without a default the compiler can warn when a new severity is not handled.
QColor severityTint(PlanFinding::Severity severity)
{
    switch (severity) {
    case PlanFinding::Severity::Error:
        break;
    case PlanFinding::Severity::Warning:
        return QColor(230, 170, 0);
    case PlanFinding::Severity::Note:
        return QColor(80, 140, 230);
    }
    return QColor(220, 40, 40);
}

} // namespace

// The order of the calls matters: Preview must exist before createControls() puts it into a
// splitter and the tab order, connectControls() needs the finished controls, and showNoPlan()
// writes into them and locks the text until a plan is loaded.
TPlanEditor::TPlanEditor(QString directory, std::function<uint16_t()> serverPort, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_directory(std::move(directory))
{
    setObjectName(QStringLiteral("PlanEditor"));
    // Closing only hides the window; the object stays, and open() shows it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Preview = new TPlanPreview(std::move(serverPort), this);
    createControls();
    connectControls();
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(PreviewDelayMs);
    resize(1000, 560);
    setWindowTitle(tr("Plans[*]"));
    showNoPlan();
}

void TPlanEditor::createControls()
{
    PlanList = new QListWidget(this);
    PlanList->setObjectName(QStringLiteral("PlanList"));
    wrapItems(PlanList);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setPlaceholderText(tr("Name of a new or renamed plan"));
    BNew = new QPushButton(tr("&New"), this);
    BRename = new QPushButton(tr("&Rename"), this);
    BDelete = new QPushButton(tr("&Delete"), this);
    BSave = new QPushButton(tr("&Save"), this);
    BFix = new QPushButton(tr("Fi&x"), this);
    BFix->setObjectName(QStringLiteral("FixButton"));
    auto *fixMenu = new QMenu(BFix);
    FixLineEndsAction = fixMenu->addAction(tr("Make every line end CR LF"));
    FixStrayBytesAction = fixMenu->addAction(tr("Read the stray bytes as Latin-1 (UTF-8 then)"));
    BFix->setMenu(fixMenu);
    BFix->setToolTip(tr("Fixes what is mechanical in the plan; the rest stays for you"));
    BToday = new QPushButton(tr("T&oday"), this);
    BToday->setObjectName(QStringLiteral("TodayButton"));
    BToday->setToolTip(tr("Starts an entry with today's date at the top of the plan (Ctrl+T)"));
    BNew->setToolTip(tr("Makes an empty plan of the name typed below the list"));
    BRename->setToolTip(tr("Gives the plan selected in the list the name typed below it"));
    BDelete->setToolTip(tr("Deletes the plan selected in the list, after asking"));
    for (QPushButton *button : {BNew, BRename, BDelete, BSave, BFix, BToday})
        button->setAutoDefault(false);
    LineEndBox = new QComboBox(this);
    LineEndBox->setObjectName(QStringLiteral("LineEndBox"));
    LineEndBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    EncodingBox = new QComboBox(this);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    // The item data holds the enumeration's value, so a choice is found with findData() whatever
    // its place in the box or its translated text.
    EncodingBox->addItem(tr("UTF-8"), int(Encoding::Utf8));
    EncodingBox->addItem(tr("Latin-1"), int(Encoding::Latin1));
    TextEdit = new QPlainTextEdit(this);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextEdit->setFont(TextFont());
    keepEightColumnTabStops(TextEdit);
    TextEdit->setAccessibleName(tr("Plan text"));
    FindingList = new QListWidget(this);
    FindingList->setObjectName(QStringLiteral("FindingList"));
    FindingList->setMaximumHeight(120);
    wrapItems(FindingList);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(buddyLabel(tr("&Plans of the server directory:"), PlanList));
    leftLayout->addWidget(PlanList);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(buddyLabel(tr("Na&me:"), NameEdit));
    nameRow->addWidget(NameEdit, 1);
    leftLayout->addLayout(nameRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BNew);
    buttons->addWidget(BRename);
    buttons->addWidget(BDelete);
    leftLayout->addLayout(buttons);

    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    // Two rows, so that the window fits a small screen with every choice whole.
    auto *options = new QGridLayout;
    options->addWidget(buddyLabel(tr("&Line ends:"), LineEndBox), 0, 0);
    options->addWidget(LineEndBox, 0, 1);
    options->addWidget(buddyLabel(tr("&Encoding:"), EncodingBox), 1, 0);
    auto *encodingRow = new QHBoxLayout;
    encodingRow->addWidget(EncodingBox);
    encodingRow->addStretch();
    encodingRow->addWidget(BSave);
    // The row spans columns 1 and 2, and column 2 takes the spare width: Save goes to the right
    // edge while LineEndBox keeps the width it needs.
    options->addLayout(encodingRow, 1, 1, 1, 2);
    options->setColumnStretch(2, 1);
    middleLayout->addLayout(options);
    middleLayout->addWidget(TextEdit, 1);
    middleLayout->addWidget(buddyLabel(tr("F&indings:"), FindingList));
    middleLayout->addWidget(FindingList);
    auto *fixRow = new QHBoxLayout;
    fixRow->addWidget(BFix);
    fixRow->addWidget(BToday);
    fixRow->addStretch();
    middleLayout->addLayout(fixRow);
    middleLayout->addWidget(StatusLabel);

    m_workSplitter = new QSplitter(Qt::Horizontal, this);
    m_workSplitter->setObjectName(QStringLiteral("WorkSplitter"));
    m_workSplitter->addWidget(middle);
    m_workSplitter->addWidget(Preview);
    m_workSplitter->setChildrenCollapsible(false);
    // Holds just the list of plans at first. It is a splitter so that arrangeForScreen() can move
    // Preview below the list.
    m_sideSplitter = new QSplitter(Qt::Vertical, this);
    m_sideSplitter->setObjectName(QStringLiteral("SideSplitter"));
    m_sideSplitter->addWidget(left);
    m_sideSplitter->setChildrenCollapsible(false);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_sideSplitter);
    splitter->addWidget(m_workSplitter);
    splitter->setStretchFactor(1, 4);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    // Kept so that arrangeForScreen() can go back to these margins after it has used narrow ones.
    m_wideMargins = layout->contentsMargins();

    // These actions stand in no menu: addAction() on the window puts their keys in force, and the
    // window context makes them work whichever control has the focus.
    auto *saveAction = new QAction(this);
    saveAction->setObjectName(QStringLiteral("SavePlanAction"));
    saveAction->setShortcut(QKeySequence::Save);
    saveAction->setShortcutContext(Qt::WindowShortcut);
    addAction(saveAction);
    connect(saveAction, &QAction::triggered, this, [this] { savePlan(); });
    auto *closeAction = new QAction(this);
    closeAction->setObjectName(QStringLiteral("ClosePlansAction"));
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    closeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, [this] { queue([this] { close(); }); });
    auto *todayAction = new QAction(this);
    todayAction->setObjectName(QStringLiteral("TodayAction"));
    todayAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    todayAction->setShortcutContext(Qt::WindowShortcut);
    addAction(todayAction);
    connect(todayAction, &QAction::triggered, this, [this] { startTodaysEntry(); });
    fillLineEndBox();
    setTabOrderByPlace();
}

// The buddy gets the focus when the label's Alt key is pressed, and its accessible name is made
// from the same caption: "Na&me:" becomes "Name".
QLabel *TPlanEditor::buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, this);
    label->setBuddy(buddy);
    // A screen reader names a list or a fixed choice by its current item, not by its label.
    QString name = text;
    name.remove(u'&');
    if (name.endsWith(u':'))
        name.chop(1);
    buddy->setAccessibleName(name);
    return label;
}

// The controls were made in an order of their own (the preview first); Tab
// follows the window from left to right, top to bottom.
void TPlanEditor::setTabOrderByPlace()
{
    const QList<QWidget *> order {PlanList, NameEdit, BNew, BRename, BDelete, LineEndBox,
        EncodingBox, BSave, TextEdit, FindingList, BFix, BToday, Preview->fingerButton(),
        Preview->replyView(), Preview->fingerView(), Preview->terminalView()};
    // setTabOrder() links one pair at a time, so the pairs have to be set from first to last, each
    // starting where the one before ended.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TPlanEditor::connectControls()
{
    // The file name is in the item's data, because the text shown may carry a remark such as "(a
    // link)". item is null when the list has no current row. Choosing the plan that is already
    // open does nothing, so it is not read again over unsaved text.
    connect(PlanList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item && item->data(Qt::UserRole).toString() != m_current)
            selectPlan(item->data(Qt::UserRole).toString());
    });
    connect(BNew, &QPushButton::clicked, this, [this] { newPlan(); });
    connect(BRename, &QPushButton::clicked, this, [this] { renamePlan(); });
    connect(BDelete, &QPushButton::clicked, this, [this] { deletePlan(); });
    connect(BSave, &QPushButton::clicked, this, [this] { savePlan(); });
    connect(BToday, &QPushButton::clicked, this, [this] { startTodaysEntry(); });
    connect(FixLineEndsAction, &QAction::triggered, this, [this] { fixLineEnds(); });
    connect(FixStrayBytesAction, &QAction::triggered, this, [this] { fixStrayBytes(); });
    // QPlainTextEdit counts its vertical scroll bar in lines, and without wrapping a line is a
    // block, so the value is the number of the first line shown, counted from 0.
    connect(TextEdit->verticalScrollBar(), &QScrollBar::valueChanged, Preview,
        &TPlanPreview::scrollToLine);
    // activated comes only from a choice the user makes. Code that sets the index of this box or
    // of EncodingBox therefore does not end up in setLineEnds() or setEncoding().
    connect(LineEndBox, &QComboBox::activated, this, [this](int index) {
        setLineEnds(PlanLineEnds::Kind(LineEndBox->itemData(index).toInt()));
    });
    connect(EncodingBox, &QComboBox::activated, this,
        [this](int index) { setEncoding(Encoding(EncodingBox->itemData(index).toInt())); });
    connect(TextEdit, &QPlainTextEdit::textChanged, this, [this] { m_previewTimer.start(); });
    // Drives the modified mark, which Qt shows in place of the "[*]" in the window title.
    connect(TextEdit->document(), &QTextDocument::modificationChanged, this,
        &QWidget::setWindowModified);
    connect(&m_previewTimer, &QTimer::timeout, this,
        [this] { UserMessages::guarded([&] { updatePreview(); }); });
    connect(FindingList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // Findings count lines from 1 and blocks count from 0. A finding whose line is no longer
        // in the text gives an invalid block, and the cursor stays where it is.
        const QTextBlock block
            = TextEdit->document()->findBlockByNumber(item->data(Qt::UserRole).toInt() - 1);
        if (!block.isValid())
            return;
        QTextCursor cursor(block);
        cursor.setPosition(
            block.position() + positionOfColumn(block, item->data(ColumnRole).toInt()));
        TextEdit->setTextCursor(cursor);
        TextEdit->setFocus();
    });
}

// Serves both the first opening and a call while the window is already open; in the second case
// the window keeps its place and size unless its modality changes.
void TPlanEditor::open()
{
    // From inside a modal dialog (Setup) the editor is modal too, so that it
    // takes input; on its own it leaves the main window usable.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality
        = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    // Qt ignores a change of modality while the window is visible, so it is hidden first. It then
    // counts as opening below and is arranged and placed again.
    if (windowModality() != modality) {
        hide();
        setWindowModality(modality);
    }
    // The reply font may have changed in Setup since the last opening.
    TextEdit->setFont(TextFont());
    Preview->setViewFont(TextFont());
    refreshList();
    // An unmodified plan is read again, so that changes made to the file from elsewhere show up;
    // unsaved text is left alone. With no plan open, the first of the list is loaded.
    if (!isModified() && !m_current.isEmpty())
        load(m_current);
    else if (m_current.isEmpty() && PlanList->count() > 0)
        load(PlanList->item(0)->data(Qt::UserRole).toString());
    const bool opening = !isVisible();
    if (opening) {
        // Placed on the size the layout gives, not on the size before it
        // was in force (which put a corner in the middle of the screen).
        ensurePolished();
        // The arrangement settles how small the window can be, the fit then settles its size, and
        // the centring needs that size.
        arrangeForScreen();
        FitOnScreen(this);
        CenterOnScreen(this);
    }
    show();
    raise();
    activateWindow();
    // The list to choose a plan from; with none yet, the name of the first one.
    if (opening)
        (PlanList->count() > 0 ? static_cast<QWidget *>(PlanList) : NameEdit)->setFocus();
}

// On a narrow screen (a small one, or twice the scale) the previews go under
// the list of plans, in views of fewer lines, before the window would need a
// scroll area.
// The splitters learn of a pane moved between them only with a layout
// request on the event loop; the placing that follows needs the sizes now.
void TPlanEditor::relayout()
{
    for (QSplitter *splitter : {m_sideSplitter, m_workSplitter}) {
        splitter->refresh();
        splitter->updateGeometry();
    }
    // The parent is the outer splitter, which holds both inner ones. The new sizes are passed on
    // from the inside out, and activate() applies them at once.
    m_sideSplitter->parentWidget()->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

// Starts from the wide arrangement each time, since an earlier opening may have left the narrow
// one, and measures that. With a room of 1000 pixels, a minimum width of 1100 moves Preview under
// the list, while one of exactly 1000 stays wide.
void TPlanEditor::arrangeForScreen()
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // The available area has to hold the frame too, which minimumSizeHint() does not count, so the
    // frame's margins are taken off before the comparison.
    const QSize room = shown->availableGeometry().size().shrunkBy(estimatedFrameMargins(this));
    // Adding a widget that sits in another splitter moves it, so it need not be taken out first.
    m_workSplitter->addWidget(Preview);
    Preview->setCompact(false);
    layout()->setContentsMargins(m_wideMargins);
    relayout();
    if (minimumSizeHint().width() <= room.width())
        return;
    m_sideSplitter->addWidget(Preview);
    Preview->setCompact(true);
    layout()->setContentsMargins(QMargins(3, 3, 3, 3));
    relayout();
}

void TPlanEditor::refreshList()
{
    // Clearing and filling the list changes its current item; unblocked, each change could reach
    // selectPlan() and load a plan nobody chose.
    const QSignalBlocker blocker(PlanList);
    PlanList->clear();
    for (const QString &name : m_directory.plans()) {
        QString text = name;
        if (name == PlanDirectory::defaultsFileName())
            text = tr("%1 (the answer to an empty query)").arg(name);
        if (m_directory.isLink(name))
            text += tr(" (a link)");
        auto *item = new QListWidgetItem(text, PlanList);
        item->setData(Qt::UserRole, name);
    }
    selectListItem(m_current);
}

// The selection is cleared first, so a name that is not in the list, the empty one included,
// leaves no row selected. With signals blocked it only moves the highlight and loads nothing.
void TPlanEditor::selectListItem(const QString &fileName)
{
    const QSignalBlocker blocker(PlanList);
    PlanList->setCurrentItem(nullptr);
    for (int i = 0; i < PlanList->count(); ++i) {
        if (PlanList->item(i)->data(Qt::UserRole).toString() == fileName)
            PlanList->setCurrentRow(i);
    }
}

bool TPlanEditor::isModified() const
{
    return TextEdit->document()->isModified();
}

// A line end is written between blocks and not after the last one. The blocks "a" and "" give "a"
// with a line end, while "a" alone gives just "a", so a file keeps its last line as it was, ended
// or not.
QByteArray TPlanEditor::contentBytes() const
{
    QByteArray bytes;
    for (QTextBlock block = TextEdit->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = savedText(block.text());
        // Text Latin-1 cannot store is shown as UTF-8 until it is chosen (a
        // save refuses it).
        bytes += PlanText::encode(text, planEncoding(m_encoding))
                     .value_or(
                         PlanText::encode(text, PlanText::Encoding::Utf8).value_or(text.toUtf8()));
        if (!block.next().isValid())
            break;
        // In a mixed plan each line keeps the end that showBytes() recorded in its state. A line
        // made by typing has Qt's default state, -1, and gets CR LF, because only EndsInLf counts
        // as LF.
        const bool crLf = m_lineEnds == PlanLineEnds::Kind::Mixed
            ? block.userState() != EndsInLf
            : m_lineEnds != PlanLineEnds::Kind::Lf;
        bytes += crLf ? "\r\n" : "\n";
    }
    return bytes;
}

// Undoes the replacement made by showBytes(), and only if it was made: in a plan that holds the
// symbol itself the flag is false and the symbol stays text.
QString TPlanEditor::savedText(QString text) const
{
    if (m_carriageReturnSymbol)
        text.replace(QChar(CarriageReturnSymbol), u'\r');
    return text;
}

// Calls next at once when nothing is unsaved, or after the changes are saved or discarded. On
// Cancel or a failed save next is not called, and m_afterClose is dropped too; otherwise a later,
// unrelated close would run that work.
void TPlanEditor::afterChangesSettled(const std::function<void()> &next)
{
    if (isModified()) {
        switch (UserMessages::AskSaveChanges(
            tr("Plans"), tr("Save the changes to %1?").arg(captionName()))) {
        case UserMessages::SaveChoice::Save:
            if (!saveNow()) {
                m_afterClose = {};
                return;
            }
            break;
        case UserMessages::SaveChoice::Discard:
            // Only the flag is cleared. The text stays in the box until a plan is loaded over it,
            // which open() does after a close.
            TextEdit->document()->setModified(false);
            break;
        case UserMessages::SaveChoice::Cancel:
            // The user's click has already moved the highlight to the other plan; this puts it
            // back on the one still open.
            selectListItem(m_current);
            m_afterClose = {};
            return;
        }
    }
    next();
}

void TPlanEditor::selectPlan(const QString &fileName)
{
    // fileName is copied because this function returns before the work runs. The inner lambda may
    // use references, since afterChangesSettled() calls it before it returns.
    queue([this, fileName] { afterChangesSettled([&] { load(fileName); }); });
}

// Replaces the text without asking, so unsaved changes must be settled before the call. A file
// that cannot be read still becomes the current plan, with an empty text and the reason in the
// status line.
void TPlanEditor::load(const QString &fileName)
{
    m_current = fileName;
    QString error;
    const std::optional<QByteArray> bytes = m_directory.read(fileName, error);
    const bool link = m_directory.isLink(fileName);
    // The flag is tested by setLineEnds(), setEncoding(), fixStrayBytes() and startTodaysEntry()
    // as well: they change the plan from code, which the text box's own read-only state does not
    // prevent.
    m_readOnly = !bytes || link;
    m_loadNote.clear();
    if (link)
        m_loadNote = (bytes ? tr("%1 is a symbolic link: it is shown as the server sends it, and "
                                 "no plan is written through a link.")
                            : tr("%1 is a symbolic link that the server would not send (%2); "
                                 "no plan is written through a link."))
                         .arg(fileName, error);
    else if (!bytes)
        m_loadNote = tr("%1 cannot be read: %2").arg(fileName, error);
    // m_loadNote has to be complete by now, because this call ends in updatePreview(), which
    // writes the note into the status line.
    showPlanText(bytes.value_or(QByteArray()));
    TextEdit->setReadOnly(m_readOnly);
    selectListItem(fileName);
    updateTitle();
}

// Without a plan there is nothing a save could write, so nothing can be typed.
void TPlanEditor::showNoPlan()
{
    // Cleared before showPlanText(), which uses it for the serving check and for the user name of
    // the preview.
    m_current.clear();
    m_loadNote = tr("No plan is open: choose one from the list, or type a name below it and "
                    "press New.");
    showPlanText(QByteArray());
    m_readOnly = true;
    TextEdit->setReadOnly(true);
    updateTitle();
}

// For bytes fresh from the file: line ends and encoding are worked out here. showBytes() takes
// both as already set, so that setEncoding() can use it too.
void TPlanEditor::showPlanText(const QByteArray &bytes)
{
    const PlanLineEnds::Kind kind = PlanLineEnds::kindOf(bytes);
    // A plan without a line end yet takes those that Finger sends.
    m_lineEnds = kind == PlanLineEnds::Kind::None ? PlanLineEnds::Kind::CrLf : kind;
    // As the reply view reads it: UTF-8 with its stray bytes marked when it
    // holds any UTF-8 character, else Latin-1. Either way it is written back
    // byte for byte.
    m_encoding = PlanText::chooseEncoding(bytes) == PlanText::Encoding::Utf8 ? Encoding::Utf8
                                                                             : Encoding::Latin1;
    showBytes(bytes);
    // showBytes() puts back the modified state it found, which here would be that of the text
    // shown before.
    TextEdit->document()->setModified(false);
    setWindowModified(false);
}

// Splits at each LF and notes whether a CR stood before it. The bytes of "a" CR LF "b" LF give the
// text lines "a", "b" and an empty last one, with endsInCrLf holding true and false; what follows
// the last LF has no entry. A CR anywhere else stays in its line and is made visible further down.
void TPlanEditor::showBytes(const QByteArray &bytes)
{
    const bool modified = isModified();
    QList<bool> endsInCrLf;
    QString text;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', start);
        QByteArray line = bytes.mid(start, end < 0 ? -1 : end - start);
        if (end >= 0) {
            const bool crLf = line.endsWith('\r');
            if (crLf)
                line.chop(1);
            endsInCrLf.append(crLf);
        }
        text += PlanText::decode(line, planEncoding(m_encoding));
        if (end < 0)
            break;
        text += u'\n';
        start = end + 1;
    }
    // Unless the plan holds the symbol itself, which would then come back as a
    // carriage return.
    m_carriageReturnSymbol = !text.contains(QChar(CarriageReturnSymbol));
    m_contentNote.clear();
    const auto addNote = [this](const QString &note) {
        m_contentNote += (m_contentNote.isEmpty() ? QString() : QStringLiteral(" ")) + note;
    };
    if (m_carriageReturnSymbol)
        text.replace(u'\r', QChar(CarriageReturnSymbol));
    else if (text.contains(u'\r')) {
        // The carriage return stands in as the byte it is, as a stray byte does.
        text.replace(
            QChar(u'\r'), QStringView(QChar::fromUcs4(PlanText::strayCode('\r'))).toString());
        addNote(tr("This plan holds the symbol \u240D itself: a carriage return inside a line is "
                   "shown marked instead, and saved as the carriage return it is."));
    }
    if (m_encoding == Encoding::Latin1)
        addNote(tr("This plan is not UTF-8: it is shown as Latin-1 and saved byte for byte."));
    if (const qsizetype strays = PlanText::strayCount(text))
        addNote(tr("This plan is UTF-8 with %n stray byte(s) in it, marked: a save keeps them as "
                   "they are; Fix reads them as Latin-1.",
            nullptr, int(strays)));

    // Keeps the new text from starting the preview timer; updatePreview() is called directly at
    // the end.
    const QSignalBlocker blocker(TextEdit);
    TextEdit->setPlainText(text);
    // contentBytes() looks at the states only in a mixed plan, so other plans need none. The last
    // block gets none either, as no line end follows it.
    if (m_lineEnds == PlanLineEnds::Kind::Mixed) {
        QTextBlock block = TextEdit->document()->begin();
        for (const bool crLf : std::as_const(endsInCrLf)) {
            if (!block.isValid())
                break;
            block.setUserState(crLf ? EndsInCrLf : EndsInLf);
            block = block.next();
        }
    }
    // Filling the box alters the document's flag, so the state read at the start is put back:
    // edits still unsaved when another encoding is chosen must stay marked as unsaved.
    TextEdit->document()->setModified(modified);
    setWindowModified(modified);
    EncodingBox->setCurrentIndex(EncodingBox->findData(int(m_encoding)));
    fillLineEndBox();
    // Must come before updatePreview(), which puts this finding at the head of the list.
    refreshServingFinding();
    updatePreview();
}

// "Mixed" is offered only while the plan is mixed. Once one kind is chosen, the record of the
// single lines is gone and there is nothing to go back to.
void TPlanEditor::fillLineEndBox()
{
    const QSignalBlocker blocker(LineEndBox);
    LineEndBox->clear();
    LineEndBox->addItem(tr("CR LF, as Finger sends them"), int(PlanLineEnds::Kind::CrLf));
    LineEndBox->addItem(tr("LF"), int(PlanLineEnds::Kind::Lf));
    if (m_lineEnds == PlanLineEnds::Kind::Mixed)
        LineEndBox->addItem(tr("Mixed, as in the file"), int(PlanLineEnds::Kind::Mixed));
    LineEndBox->setCurrentIndex(LineEndBox->findData(int(m_lineEnds)));
    // The window may be narrowed, but not until a choice is cut off.
    LineEndBox->setMinimumWidth(LineEndBox->sizeHint().width());
}

void TPlanEditor::setLineEnds(PlanLineEnds::Kind kind)
{
    // Mixed can be kept but not chosen, since there would be no rule for which line gets which
    // end.
    if (kind == m_lineEnds || kind == PlanLineEnds::Kind::Mixed || m_readOnly)
        return;
    m_lineEnds = kind;
    for (QTextBlock block = TextEdit->document()->begin(); block.isValid(); block = block.next())
        block.setUserState(-1);
    // No character of the text changes, only what contentBytes() writes after each line, so the
    // document does not notice and has to be marked by hand.
    TextEdit->document()->setModified(true);
    fillLineEndBox();
    updatePreview();
}

void TPlanEditor::setEncoding(Encoding encoding)
{
    if (encoding == m_encoding || m_readOnly)
        return;
    // When the present encoding can store the text, the same bytes are read again in the new one:
    // the byte E9 is "é" in Latin-1 and a marked stray byte in UTF-8. The bytes stay the same, so
    // the modified state does too.
    if (PlanText::encode(savedText(TextEdit->toPlainText()), planEncoding(m_encoding))) {
        const QByteArray bytes = contentBytes();
        m_encoding = encoding;
        showBytes(bytes);
        return;
    }
    // The text holds characters the old encoding cannot store, such as a Greek letter typed into a
    // Latin-1 plan, so there are no bytes to read again. The characters stay, and the encoding
    // they are saved in changes, which makes the plan modified.
    m_encoding = encoding;
    TextEdit->document()->setModified(true);
    EncodingBox->setCurrentIndex(EncodingBox->findData(int(m_encoding)));
    updatePreview();
}

void TPlanEditor::fixLineEnds()
{
    queue([this] { setLineEnds(PlanLineEnds::Kind::CrLf); });
}

void TPlanEditor::fixStrayBytes()
{
    queue([this] {
        if (m_readOnly)
            return;
        QTextCursor cursor(TextEdit->document());
        // One edit block makes all the replacements a single step for undo.
        cursor.beginEditBlock();
        for (QTextBlock block = TextEdit->document()->begin(); block.isValid();
             block = block.next()) {
            if (PlanText::strayCount(block.text()) == 0)
                continue;
            // Within the block, so that its line end stays its own.
            cursor.setPosition(block.position());
            // length() counts the separator at the block's end: for "abc" it is 4, and the
            // selection covers 3 characters.
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(PlanText::straysAsLatin1(block.text()));
        }
        cursor.endEditBlock();
        // Set directly, because setEncoding() would take the change as a wish to read the bytes
        // again in the other encoding.
        m_encoding = Encoding::Utf8;
        EncodingBox->setCurrentIndex(EncodingBox->findData(int(m_encoding)));
        m_contentNote.clear();
        updatePreview();
    });
}

void TPlanEditor::startTodaysEntry()
{
    queue([this] {
        if (m_readOnly)
            return;
        const bool empty = TextEdit->document()->isEmpty();
        const QString date = QDate::currentDate().toString(Qt::ISODate);
        QTextCursor cursor(TextEdit->document());
        // A new cursor stands at the start of the document. Above existing text this gives the
        // date, an empty line to type in and a blank line before the older entries; an empty plan
        // gets just the date and the line to type in.
        cursor.insertText(date + u'\n' + (empty ? QString() : QStringLiteral("\n\n")));
        // An ISO date has 10 characters, so position 11 is the start of the line below it.
        cursor.setPosition(int(date.size()) + 1);
        TextEdit->setTextCursor(cursor);
        TextEdit->setFocus();
    });
}

// Turns a column counted in bytes from 1 into a position in the block's text. For "é:" in UTF-8,
// column 3 is reached after one character of 2 bytes, which gives position 1, the colon. Surrogate
// pairs are passed whole, so the cursor does not land inside one. Columns 0 and 1 give 0, and one
// past the end gives the end of the text.
int TPlanEditor::positionOfColumn(const QTextBlock &block, int column) const
{
    const QString text = savedText(block.text());
    qsizetype bytes = 0;
    int position = 0;
    while (position < text.size() && bytes + 1 < column) {
        const int length = text[position].isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
        bytes += PlanText::encode(
            QStringView(text).sliced(position, length), planEncoding(m_encoding))
                     .value_or(QByteArray(1, ' '))
                     .size();
        position += length;
    }
    return position;
}

// This check depends on the path of the plan and not on the text in the box, so its result is kept
// and made anew on load, save and rename instead of at each pause in the typing.
void TPlanEditor::refreshServingFinding()
{
    m_servingFinding.reset();
    if (m_current.isEmpty())
        return;
    m_servingFinding = PlanLint::checkServing(m_directory.directory() + u'/' + m_current,
        ShortText(QFile::encodeName(m_directory.directory())));
}

// Brings findings, marks, preview and status line into step with the text. Code that changes the
// plan without going through the text box's signal has to call it itself, as setLineEnds() does.
void TPlanEditor::updatePreview()
{
    // A direct call does the work the timer was waiting to do, so a pending timeout would only
    // repeat it.
    m_previewTimer.stop();
    const QByteArray bytes = contentBytes();
    const QString text = savedText(TextEdit->toPlainText());
    // Latin-1 ends at U+00FF. Single UTF-16 units are enough to test, because both halves of a
    // surrogate pair lie above that as well.
    m_unencodable = m_encoding == Encoding::Latin1
        && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    m_findings = PlanLint::checkContent(bytes);
    if (m_servingFinding) {
        // Works on a copy, so that the words "the saved file" are put round the stored finding
        // once and not again at each update. They tell it apart from the findings about the text
        // in the box.
        PlanFinding saved = *m_servingFinding;
        saved.source = QT_TRANSLATE_NOOP("PlanLint", "the saved file: %1");
        saved.args = {m_servingFinding->translatedText()};
        m_findings.prepend(saved);
    }
    markFindings();
    // The defaults file answers an empty query, so it is previewed for an empty user name;
    // "smith.pln" is previewed for "smith".
    const QString user
        = m_current == PlanDirectory::defaultsFileName() ? QString() : nameWithoutSuffix(m_current);
    Preview->showText(bytes, ShortText(QFile::encodeName(user)));

    QStringList status;
    if (!m_loadNote.isEmpty())
        status.append(m_loadNote);
    if (!m_contentNote.isEmpty())
        status.append(m_contentNote);
    if (m_unencodable)
        status.append(tr("The text holds characters that Latin-1 cannot store: choose UTF-8 "
                         "to save it."));
    StatusLabel->setText(status.join(u' '));
}

void TPlanEditor::markFindings()
{
    FindingList->clear();
    QList<QTextEdit::ExtraSelection> marks;
    const QPalette colours = TextEdit->palette();
    qsizetype lastMarked = -1;
    for (const PlanFinding &finding : std::as_const(m_findings)) {
        QString form;
        switch (finding.severity) {
        case PlanFinding::Severity::Error:
            form = tr("%1:%2: error: %3");
            break;
        case PlanFinding::Severity::Warning:
            form = tr("%1:%2: warning: %3");
            break;
        case PlanFinding::Severity::Note:
            form = tr("%1:%2: note: %3");
            break;
        }
        auto *item = new QListWidgetItem(
            form.arg(finding.line).arg(finding.column).arg(finding.translatedText())
                + QStringLiteral(" [") + PlanLint::codeName(finding.code) + u']',
            FindingList);
        item->setData(Qt::UserRole, int(finding.line));
        item->setData(ColumnRole, int(finding.column));
        // Findings of one line that follow each other share a single mark, in the colour of the
        // first, so their order decides the colour. Each of them still has its own item in the
        // list.
        if (finding.line == lastMarked)
            continue;
        lastMarked = finding.line;
        const QTextBlock block = TextEdit->document()->findBlockByNumber(int(finding.line - 1));
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(markColour(colours, severityTint(finding.severity)));
        mark.format.setForeground(colours.color(QPalette::Text));
        // With this property Qt paints the mark across the whole width, although the cursor
        // selects nothing.
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    // Each stray byte stands out from the line's mark.
    const QString text = TextEdit->toPlainText();
    // A stray byte is held as a character beyond U+FFFF, and so takes two UTF-16 units. A line
    // break is one character both in this text and in the document, so an index here is also a
    // cursor position. The extra step at the end passes the second unit.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate()
            || !PlanText::isStrayByte(QChar::surrogateToUcs4(text[i], text[i + 1])))
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(TextEdit->document());
        mark.cursor.setPosition(int(i));
        mark.cursor.setPosition(int(i) + 2, QTextCursor::KeepAnchor);
        mark.format.setBackground(colours.color(QPalette::Highlight));
        mark.format.setForeground(colours.color(QPalette::HighlightedText));
        marks.append(mark);
        ++i;
    }
    // Replaces the whole set, so marks of findings that are gone need no clearing.
    TextEdit->setExtraSelections(marks);
}

// Returns true only when the file was written; afterChangesSettled() relies on that before it lets
// the text be replaced. Each failure has told the user why, except when no plan is open.
bool TPlanEditor::saveNow()
{
    if (m_current.isEmpty())
        return false;
    // m_unencodable may be out of date, since the last typing can still be waiting for the timer.
    updatePreview();
    if (m_unencodable) {
        UserMessages::ShowMessage(tr("%1 was not saved: the text holds characters that Latin-1 "
                                     "cannot store; choose UTF-8.")
                                      .arg(m_current));
        return false;
    }
    QString error;
    if (!m_directory.save(m_current, contentBytes(), error)) {
        UserMessages::ShowMessage(tr("%1 was not saved: %2").arg(m_current, error));
        return false;
    }
    // Reached only after a successful write, so a failed save leaves the text marked as unsaved.
    // The serving check is then repeated for the file as it now stands.
    TextEdit->document()->setModified(false);
    refreshServingFinding();
    updatePreview();
    refreshList();
    return true;
}

void TPlanEditor::savePlan()
{
    queue([this] { saveNow(); });
}

QString TPlanEditor::nameProblemText(PlanDirectory::NameProblem problem) const
{
    using Problem = PlanDirectory::NameProblem;
    // None leads to the empty string at the end. Without a default the compiler can warn about a
    // problem that has no text yet.
    switch (problem) {
    case Problem::None:
        break;
    case Problem::Empty:
        return tr("Type the plan's name first (the user name it answers).");
    case Problem::Slash:
        return tr("A plan's name cannot hold \"/\": plans are written only in the server "
                  "directory.");
    case Problem::DotDot:
        return tr("A plan's name cannot hold \"..\".");
    case Problem::Nul:
        return tr("A plan's name cannot hold a zero byte.");
    case Problem::LeadingDot:
        return tr("A plan's name cannot start with a dot.");
    case Problem::NotRequestable:
        return tr("No Finger request can name a plan of that name (a control character, \"\\\", "
                  "\":\", or too long).");
    }
    return QString();
}

// Runs work from the event loop in the editor's thread, and Qt drops the call if the editor is
// destroyed first. Closures may therefore use this, but must copy the local values they need, as
// the caller's are gone by then.
void TPlanEditor::queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { UserMessages::guarded(work); }, Qt::QueuedConnection);
}

// Tells the user what is wrong with the name, so callers just return when there is no value. The
// result is the file name that checkName() hands back, not the text as typed.
std::optional<QString> TPlanEditor::typedFileName() const
{
    QString fileName;
    const PlanDirectory::NameProblem problem = m_directory.checkName(NameEdit->text(), fileName);
    if (problem == PlanDirectory::NameProblem::None)
        return fileName;
    UserMessages::ShowMessage(nameProblemText(problem));
    return std::nullopt;
}

void TPlanEditor::newPlan()
{
    queue([this] {
        // The name is checked before the question about unsaved changes, so that a name that
        // cannot be used does not first make the user save or discard.
        const std::optional<QString> fileName = typedFileName();
        if (!fileName)
            return;
        afterChangesSettled([&] {
            QString error;
            if (!m_directory.create(*fileName, error)) {
                UserMessages::ShowMessage(tr("%1 was not made: %2").arg(*fileName, error));
                return;
            }
            // Set before refreshList(), which selects the row of the current plan.
            m_current = *fileName;
            refreshList();
            load(*fileName);
            // The name is used; what comes next is the plan's text.
            NameEdit->clear();
            TextEdit->setFocus();
        });
    });
}

void TPlanEditor::renamePlan()
{
    queue([this] {
        if (m_current.isEmpty())
            return;
        const std::optional<QString> fileName = typedFileName();
        if (!fileName)
            return;
        QString error;
        if (!m_directory.rename(m_current, *fileName, error)) {
            UserMessages::ShowMessage(tr("%1 was not renamed: %2").arg(m_current, error));
            return;
        }
        // The text box is not touched, so unsaved edits stay and go to the new name with the next
        // save. The serving check and the preview's user name depend on the name and are made
        // again.
        m_current = *fileName;
        refreshList();
        refreshServingFinding();
        updatePreview();
        updateTitle();
    });
}

void TPlanEditor::deletePlan()
{
    queue([this] {
        if (m_current.isEmpty()
            || !UserMessages::ConfirmOkCancel(
                tr("Delete plan"), tr("Delete the plan %1? It cannot be undone.").arg(m_current)))
            return;
        QString error;
        if (!m_directory.remove(m_current, error)) {
            UserMessages::ShowMessage(tr("%1 was not deleted: %2").arg(m_current, error));
            return;
        }
        // Comes before refreshList(), which selects by m_current: it must be empty by then. It
        // also clears the modified flag, so edits of the deleted plan are not asked about later.
        showNoPlan();
        refreshList();
    });
}

// after runs once the window has closed, at once or after the question about unsaved changes.
// Showing the window first puts the plan in question on the screen when the user is asked.
void TPlanEditor::closeThen(std::function<void()> after)
{
    m_afterClose = std::move(after);
    show();
    close();
}

void TPlanEditor::updateTitle()
{
    setWindowTitle(m_current.isEmpty() ? tr("Plans[*]") : tr("Plans: %1[*]").arg(m_current));
}

QString TPlanEditor::captionName() const
{
    return m_current.isEmpty() ? tr("the plan") : m_current;
}

// Closing a modified editor takes two passes: the first is refused and queues the question, and
// the second, started once the changes are settled, passes because of m_closeAllowed. The flag is
// reset straight away, so the next close asks again.
void TPlanEditor::closeEvent(QCloseEvent *event)
{
    if (m_closeAllowed || !isModified()) {
        m_closeAllowed = false;
        event->accept();
        // The exchange empties m_afterClose as it takes the work out, so it runs once and not
        // again at a later close.
        if (std::function<void()> after = std::exchange(m_afterClose, {}))
            queue(std::move(after));
        return;
    }
    // The question runs after this handler has returned.
    event->ignore();
    queue([this] {
        afterChangesSettled([&] {
            m_closeAllowed = true;
            close();
        });
    });
}
