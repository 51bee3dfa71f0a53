/*
 * Shows the watched plans beside what changed in the selected one, and edits the settings of the
 * checks. Signals from the controls and the controller mostly post a step to the event queue
 * through later(), and the step reads the current selection when it runs. A chosen plan goes
 * through showPlan, which picks two versions, and compareVersions, which asks the diff worker for
 * their difference. m_shownDiffKey names the diff the view waits for or shows, so a late answer
 * for another pair is dropped. Rows of the list and entries of m_planIds must stay in step.
 */
#include "window/WatchedPlansWindow.h"

#include "client/ReplyView.h"
#include "platform/UserMessages.h"
#include "watch/PlanDiff.h"
#include "window/TabStops.h"
#include "window/WatchController.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace {

// A line of bytes as the reply area shows it: its rules work on pieces of
// ShortText's size, so a longer line is shown piece by piece.
QString displayBytes(QByteArrayView line)
{
    QString text;
    while (!line.isEmpty()) {
        // A line of 2 * MaxLength + 1 bytes takes three passes, the last for a single byte; an
        // empty line takes none and gives an empty text.
        const qsizetype piece = qMin(line.size(), ShortText::MaxLength);
        text += ReplyView::displayLine(ShortText(line.first(piece)));
        line = line.sliced(piece);
    }
    return text;
}

// The lines are views into bytes, so the caller keeps those bytes alive while it uses them. A
// newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and so does
// "a\n\nb".
QList<QByteArrayView> linesOf(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        lines.append(end < 0 ? bytes : bytes.first(end));
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
    }
    return lines;
}

// Mixes two colours channel by channel: share 0 gives from, share 1 gives to. White with (0, 200,
// 0) at 0.25 keeps 0.75 of red and blue and about 0.95 of green, a pale green.
QColor blend(const QColor &from, const QColor &to, qreal share)
{
    return QColor::fromRgbF(float(from.redF() * (1 - share) + to.redF() * share),
        float(from.greenF() * (1 - share) + to.greenF() * share),
        float(from.blueF() * (1 - share) + to.blueF() * share));
}

// A changed plan the user has not looked at yet stands out in the list, and
// so does one whose last check failed, before anyone selects it.
void showPlanItem(QListWidgetItem *item, const WatchedPlan &plan)
{
    const QString address = WatchAddressText(plan.address);
    // Both marks can stand together: a plan changed and then failing to be checked reads "*
    // address (check failed)", with one line of the tool tip for each.
    QString text = plan.unseen ? TWatchedPlansWindow::tr("* %1").arg(address) : address;
    QStringList tips;
    if (plan.unseen)
        tips << TWatchedPlansWindow::tr("Changed since you last looked");
    if (!plan.lastError.isEmpty()) {
        text = TWatchedPlansWindow::tr("%1 (check failed)").arg(text);
        tips << TWatchedPlansWindow::tr("The last check failed: %1").arg(plan.lastError);
    }
    item->setText(text);
    // The bare address is kept beside the text, which may carry marks; stopWatching puts it into
    // its question.
    item->setData(Qt::UserRole, address);
    QFont font = item->font();
    // Set both ways, because the same item is drawn again when its plan has been seen and must
    // lose its bold.
    font.setBold(plan.unseen);
    item->setFont(font);
    item->setToolTip(tips.join(u'\n'));
}

// The view shows at most this many lines of a diff; the whole reply is a click away.
constexpr int MaxShownDiffLines = 5000;

QString timeText(const QDateTime &time)
{
    // A time that was never set is invalid and reads as "never".
    return time.isValid() ? QLocale().toString(time.toLocalTime(), QLocale::ShortFormat)
                          : TWatchedPlansWindow::tr("never");
}

} // namespace

TWatchedPlansWindow::TWatchedPlansWindow(TWatchController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_controller(controller)
{
    setWindowTitle(tr("Watched Plans"));
    setObjectName(QStringLiteral("WatchedPlans"));
    createControls();
    connectControls();
    resize(720, 420);
    // The list would choose its first plan when it took the focus at opening.
    CheckNowButton->setFocus();
    // Nothing is selected yet, so this first filling leaves the list without a current row and the
    // view shows a hint instead of a plan.
    reloadList();
}

void TWatchedPlansWindow::createControls()
{
    PlanList = new QListWidget;
    PlanList->setObjectName(QStringLiteral("PlanList"));
    PlanList->setAccessibleName(tr("Watched plans"));
    DiffView = new QPlainTextEdit;
    DiffView->setObjectName(QStringLiteral("DiffView"));
    DiffView->setAccessibleName(tr("What changed"));
    DiffView->setReadOnly(true);
    DiffView->setLineWrapMode(QPlainTextEdit::NoWrap);
    DiffView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    keepEightColumnTabStops(DiffView);
    PlanFacts = new QLabel;
    PlanFacts->setObjectName(QStringLiteral("PlanFacts"));
    PlanFacts->setAccessibleName(tr("Plan status"));
    PlanFacts->setTextFormat(Qt::PlainText);
    CheckNowButton = new QPushButton(tr("Check &Now"));
    StopWatchingButton = new QPushButton(tr("&Stop Watching"));
    CurrentReplyButton = new QPushButton(tr("Show Current &Reply"));
    CurrentReplyButton->setCheckable(true);
    PeriodicCheckBox = new QCheckBox(tr("Check &every"));
    CheckMinutesBox = new QSpinBox;
    // From the controller's shortest period up to one day, 1440 minutes.
    CheckMinutesBox->setRange(TWatchController::MinCheckMinutes, 24 * 60);
    CheckMinutesBox->setSuffix(tr(" minutes"));
    CheckMinutesBox->setAccessibleName(tr("Minutes between checks"));
    NotifyBox = new QCheckBox(tr("Notify &me when a watched plan changes"));
    KeepCheckingBox = new QCheckBox(tr("&Keep checking when Tolvane is closed"));
    // Stays disabled until showBackgroundChecks finds the state to be On or Off.
    KeepCheckingBox->setEnabled(false);

    // The saved settings are put into the boxes before connectControls runs, so filling them in
    // does not save them again. A saved 0 leaves the check box unticked and offers 60 minutes for
    // when it is ticked.
    const int minutes = m_controller.checkMinutes();
    PeriodicCheckBox->setChecked(minutes > 0);
    CheckMinutesBox->setValue(minutes > 0 ? minutes : 60);
    CheckMinutesBox->setEnabled(minutes > 0);
    NotifyBox->setChecked(m_controller.notifies());

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(PlanFacts);
    NoiseRulesEdit = new QPlainTextEdit;
    NoiseRulesEdit->setObjectName(QStringLiteral("NoiseRulesEdit"));
    NoiseRulesEdit->setAccessibleName(tr("Noise rules"));
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // field.
    NoiseRulesEdit->setTabChangesFocus(true);
    NoiseRulesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for three rules at the field's own font, whatever its size; longer lists scroll.
    NoiseRulesEdit->setFixedHeight(
        NoiseRulesEdit->fontMetrics().lineSpacing() * 3 + 2 * NoiseRulesEdit->frameWidth() + 8);
    auto *noiseLabel = new QLabel(tr("&Ignore lines matching (one regular expression a line):"));
    noiseLabel->setBuddy(NoiseRulesEdit);
    noiseLabel->setWordWrap(true);
    ApplyNoiseRulesButton = new QPushButton(tr("&Apply Rules"));
    auto *noise = new QHBoxLayout;
    noise->addWidget(NoiseRulesEdit, 1);
    noise->addWidget(ApplyNoiseRulesButton, 0, Qt::AlignTop);
    rightLayout->addWidget(noiseLabel);
    rightLayout->addLayout(noise);
    // The kept versions: any two compared, the newer one's new lines alone.
    FromVersionBox = new QComboBox;
    FromVersionBox->setObjectName(QStringLiteral("FromVersionBox"));
    FromVersionBox->setAccessibleName(tr("Older version"));
    ToVersionBox = new QComboBox;
    ToVersionBox->setObjectName(QStringLiteral("ToVersionBox"));
    ToVersionBox->setAccessibleName(tr("Newer version"));
    auto *fromLabel = new QLabel(tr("Compare &version"));
    fromLabel->setBuddy(FromVersionBox);
    auto *toLabel = new QLabel(tr("&with"));
    toLabel->setBuddy(ToVersionBox);
    // Wide enough for a date and time in any language and scale.
    FromVersionBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ToVersionBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    NewLinesBox = new QCheckBox(tr("&Only new lines"));
    auto *history = new QHBoxLayout;
    history->addWidget(fromLabel);
    history->addWidget(FromVersionBox);
    history->addWidget(toLabel);
    history->addWidget(ToVersionBox);
    history->addStretch(1);
    rightLayout->addLayout(history);
    rightLayout->addWidget(DiffView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CurrentReplyButton);
    buttons->addWidget(NewLinesBox);
    buttons->addStretch(1);
    buttons->addWidget(CheckNowButton);
    buttons->addWidget(StopWatchingButton);
    rightLayout->addLayout(buttons);

    auto *splitter = new QSplitter;
    splitter->addWidget(PlanList);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);

    auto *settings = new QHBoxLayout;
    settings->addWidget(PeriodicCheckBox);
    settings->addWidget(CheckMinutesBox);
    settings->addSpacing(24);
    settings->addWidget(NotifyBox);
    settings->addStretch(1);
    ImportButton = new QPushButton(tr("Im&port..."));
    ExportButton = new QPushButton(tr("E&xport..."));
    auto *background = new QHBoxLayout;
    background->addWidget(KeepCheckingBox);
    background->addStretch(1);
    background->addWidget(ImportButton);
    background->addWidget(ExportButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(settings);
    layout->addLayout(background);

    // A plain QWidget window, unlike a QDialog, does not close on Escape by itself.
    auto *closeAction = new QAction(this);
    closeAction->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // An action of its own: the button's text, and with it its mnemonic, changes while it checks.
    auto *refreshAction = new QAction(this);
    refreshAction->setShortcut(QKeySequence::Refresh);
    // It goes through the button, so the refresh key starts nothing while a running check keeps
    // the button disabled.
    connect(refreshAction, &QAction::triggered, this, [this] {
        if (CheckNowButton->isEnabled())
            CheckNowButton->click();
    });
    addAction(refreshAction);
}

// Joins controls and controller to the steps below. The work is mostly queued, not done inside the
// signal, so a step that opens a dialog or rebuilds the list runs after the control that caused it
// has finished with its event.
void TWatchedPlansWindow::connectControls()
{
    connect(PlanList, &QListWidget::currentRowChanged, this,
        [this] { later(&TWatchedPlansWindow::showSelected); });
    connect(CurrentReplyButton, &QPushButton::toggled, this,
        [this] { later(&TWatchedPlansWindow::refreshSelected); });
    connect(CheckNowButton, &QPushButton::clicked, this, [this] {
        QMetaObject::invokeMethod(
            &m_controller, [this] { UserMessages::guarded([&] { m_controller.checkNow(); }); },
            Qt::QueuedConnection);
    });
    connect(StopWatchingButton, &QPushButton::clicked, this,
        [this] { later(&TWatchedPlansWindow::stopWatching); });
    // The choice is kept with the plan it was made for, so showPlan ignores it once another plan
    // is selected. Both boxes are read together, since choosing in one fixes the pair as it now
    // stands.
    const auto versionChosen = [this] {
        m_chosenFrom = FromVersionBox->currentData().toLongLong();
        m_chosenTo = ToVersionBox->currentData().toLongLong();
        m_chosenFor = selectedPlan();
        later(&TWatchedPlansWindow::refreshSelected);
    };
    // activated comes from the user's choice alone; the indexes showHistory sets do not count as
    // one.
    connect(FromVersionBox, &QComboBox::activated, this, versionChosen);
    connect(ToVersionBox, &QComboBox::activated, this, versionChosen);
    // Draws the diff already worked out in the other form; the store is not read for it.
    connect(NewLinesBox, &QCheckBox::toggled, this,
        [this] { later(&TWatchedPlansWindow::showComparedDiff); });
    connect(ImportButton, &QPushButton::clicked, this,
        [this] { later(&TWatchedPlansWindow::importPlans); });
    connect(ExportButton, &QPushButton::clicked, this,
        [this] { later(&TWatchedPlansWindow::exportPlans); });
    connect(ApplyNoiseRulesButton, &QPushButton::clicked, this,
        [this] { later(&TWatchedPlansWindow::applyNoiseRules); });
    connect(PeriodicCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        CheckMinutesBox->setEnabled(on);
        later(&TWatchedPlansWindow::saveCheckSettings);
    });
    // Saved when the editing ends, on Enter or on leaving the box, and not at each step of the
    // value.
    connect(CheckMinutesBox, &QSpinBox::editingFinished, this,
        [this] { later(&TWatchedPlansWindow::saveCheckSettings); });
    connect(NotifyBox, &QCheckBox::toggled, this, [this](bool on) {
        QMetaObject::invokeMethod(
            this, [this, on] { UserMessages::guarded([&] { m_controller.setNotifies(on); }); },
            Qt::QueuedConnection);
    });
    // clicked, not toggled: showBackgroundChecks sets the tick from the program, and that must not
    // switch anything.
    connect(KeepCheckingBox, &QCheckBox::clicked, this, [this](bool on) {
        // Disabled while the switch is under way, so that a second click can not come in between;
        // showBackgroundChecks enables it again once the state is On or Off.
        KeepCheckingBox->setEnabled(false);
        QMetaObject::invokeMethod(
            this,
            [this, on] {
                UserMessages::guarded([&] { m_controller.backgroundChecks().switchOn(on); });
            },
            Qt::QueuedConnection);
    });
    connect(&m_controller.backgroundChecks(), &TBackgroundChecks::stateChanged, this,
        [this] { later(&TWatchedPlansWindow::showBackgroundChecks); });
    // Draws the state known at this moment; later ones arrive by the signal connected above.
    showBackgroundChecks();
    connect(&m_controller, &TWatchController::listChanged, this,
        [this] { later(&TWatchedPlansWindow::reloadList); });
    connect(&m_controller, &TWatchController::planUpdated, this, [this](qint64 planId) {
        QMetaObject::invokeMethod(
            this, [this, planId] { UserMessages::guarded([&] { updateRow(planId); }); },
            Qt::QueuedConnection);
    });
    // Diffs come back in their own time. If "1:2" is ready after the user has moved on to "4:5",
    // the keys differ and the view is left as it is.
    connect(&m_diffs, &PlanDiffWorker::ready, this, [this](const QString &key) {
        if (key == m_shownDiffKey)
            later(&TWatchedPlansWindow::showComparedDiff);
    });
    connect(&m_controller, &TWatchController::checkingChanged, this, [this](bool checking) {
        // Disabled, the button hands its focus on to the next control; it
        // takes it back when the check ends, unless the user moved on, so
        // that a key pressed after Check Now never toggles a setting.
        const bool hadFocus = CheckNowButton->hasFocus();
        CheckNowButton->setEnabled(!checking);
        CheckNowButton->setText(checking ? tr("Checking...") : tr("Check &Now"));
        if (checking)
            m_focusHandedTo = hadFocus ? focusWidget() : nullptr;
        else if (m_focusHandedTo && focusWidget() == m_focusHandedTo)
            CheckNowButton->setFocus();
        // The remembered widget counts for one check only, whether or not the focus came back.
        if (!checking)
            m_focusHandedTo = nullptr;
    });
}

// Posts a step to this window's event queue. The window is the context object, so a step still
// waiting when the window is deleted is dropped. Steps take no arguments: they look up the
// selection when they run, which may have changed since they were posted.
void TWatchedPlansWindow::later(void (TWatchedPlansWindow::*step)())
{
    QMetaObject::invokeMethod(
        this, [this, step] { UserMessages::guarded([&] { (this->*step)(); }); },
        Qt::QueuedConnection);
}

// Row n of PlanList is the plan m_planIds[n]. The result 0 means that no plan is selected, and the
// callers test for it.
qint64 TWatchedPlansWindow::selectedPlan() const
{
    const int row = PlanList->currentRow();
    return row >= 0 && row < m_planIds.size() ? m_planIds[row] : 0;
}

// An id that is not in the list is ignored. A change of row shows the plan through
// currentRowChanged and so marks it seen; selecting the row that is already current emits nothing.
void TWatchedPlansWindow::selectPlan(qint64 planId)
{
    const qsizetype row = m_planIds.indexOf(planId);
    if (row >= 0)
        PlanList->setCurrentRow(int(row));
}

void TWatchedPlansWindow::reloadList()
{
    WatchStore *store = m_controller.store();
    if (!store)
        return;
    const qint64 selected = selectedPlan();
    QList<WatchedPlan> plans;
    try {
        // Read before the list is cleared, so a failure leaves the old rows and ids in place and
        // still matching each other.
        plans = store->plans();
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
        return;
    }
    // Clearing and refilling moves the current row. Without the blocker those moves would run
    // showSelected and mark a plan seen that the user never chose.
    const QSignalBlocker quiet(PlanList);
    PlanList->clear();
    m_planIds.clear();
    for (const WatchedPlan &plan : plans) {
        auto *item = new QListWidgetItem;
        showPlanItem(item, plan);
        PlanList->addItem(item);
        m_planIds.append(plan.id);
        // The selection follows the plan's id, not its row, which may have moved. A plan no longer
        // in the list matches nothing and leaves none selected.
        if (plan.id == selected)
            PlanList->setCurrentItem(item);
    }
    if (selected == 0)
        PlanList->setCurrentRow(-1);
    StopWatchingButton->setEnabled(selectedPlan() != 0);
    // Called directly, since the blocked signals did not show anything.
    refreshSelected();
}

// Redraws the one row instead of the list, which keeps the other rows and the scroll position
// during a check of many plans.
void TWatchedPlansWindow::updateRow(qint64 planId)
{
    WatchStore *store = m_controller.store();
    const qsizetype row = m_planIds.indexOf(planId);
    if (!store || row < 0)
        return;
    std::optional<WatchedPlan> plan;
    try {
        plan = store->plan(planId);
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
        return;
    }
    // The row is there but the store no longer has its plan, so the rows are out of date as a
    // whole.
    if (!plan) {
        reloadList();
        return;
    }
    if (QListWidgetItem *item = PlanList->item(int(row)))
        showPlanItem(item, *plan);
    // The right-hand side belongs to the selected plan; an update of another plan must not refill
    // it.
    if (planId == selectedPlan())
        refreshSelected();
}

// Reached when the current row changes: choosing a plan counts as looking at it, whether or not
// the window is active.
void TWatchedPlansWindow::showSelected()
{
    showPlan(true);
}

void TWatchedPlansWindow::refreshSelected()
{
    // In the window the user has in front of them, a change shown is seen.
    showPlan(isActiveWindow());
}

void TWatchedPlansWindow::seeShownChange()
{
    WatchStore *store = m_controller.store();
    const qint64 id = selectedPlan();
    if (!store || id == 0 || !isActiveWindow())
        return;
    try {
        // With nothing unseen the view is left alone on activation: showPlan would fill it anew
        // and send it back to the top each time the user returned.
        const std::optional<WatchedPlan> plan = store->plan(id);
        if (!plan || !plan->unseen)
            return;
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
        return;
    }
    showPlan(true);
}

// Fills the right-hand side for the selected plan, as its whole current reply or as a comparison
// of two versions. With markSeen the change then counts as seen, in the store and in the list.
void TWatchedPlansWindow::showPlan(bool markSeen)
{
    WatchStore *store = m_controller.store();
    const qint64 id = selectedPlan();
    StopWatchingButton->setEnabled(id != 0);
    NoiseRulesEdit->setEnabled(id != 0);
    ApplyNoiseRulesButton->setEnabled(id != 0);
    // Until compareVersions sets a new key, no diff belongs in the view: one that becomes ready
    // now can not overwrite a hint or a whole reply.
    m_shownDiffKey.clear();
    m_shownNoise = NoiseRules();
    if (!store || id == 0) {
        PlanFacts->clear();
        NoiseRulesEdit->clear();
        showText(m_planIds.isEmpty()
                ? tr("No plan is watched. Choose Watch This Plan in the reply's menu.")
                : tr("Choose a plan to see what changed in it."));
        return;
    }
    try {
        const std::optional<WatchedPlan> plan = store->plan(id);
        if (!plan)
            return;
        QString facts = tr("Last checked %1, last changed %2")
                            .arg(timeText(plan->lastChecked), timeText(plan->lastChanged));
        if (!plan->lastError.isEmpty())
            facts += u'\n' + tr("The last check failed: %1").arg(plan->lastError);
        PlanFacts->setText(facts);
        // Set before anything is drawn, and kept for a diff that arrives later: showDiff and
        // showNewLines both read it.
        m_shownNoise = plan->noise;
        // An edit not yet applied stays while the plan is shown again.
        if (m_rulesShownFor != id || !NoiseRulesEdit->document()->isModified()) {
            NoiseRulesEdit->setPlainText(plan->noise.text());
            NoiseRulesEdit->document()->setModified(false);
            m_rulesShownFor = id;
        }
        // Only the two versions shown are read: a plan keeps up to 20 MB.
        const QList<PlanVersion> history = store->history(id);
        if (history.isEmpty()) {
            showText(tr("No reply has been received yet."));
            return;
        }
        // The history runs from the newest version to the oldest, so the front is the current
        // reply and entry 1 the one before it.
        const qint64 newest = history.front().id;
        if (CurrentReplyButton->isChecked()) {
            if (const std::optional<PlanVersion> version = store->version(newest))
                showReply(version->reply);
        } else {
            // With versions 9, 7 and 4, newest first: unseen with 4 last seen compares 4 with 9,
            // over both changes; unseen with nothing seen compares 0 with 9; already seen compares
            // 7 with 9. A seen plan with version 9 alone keeps 9 and 9, which compareVersions
            // reports as no change.
            qint64 before = newest;
            qint64 after = newest;
            if (plan->unseen && plan->seenVersion != 0)
                before = plan->seenVersion;
            else if (!plan->unseen && history.size() > 1)
                before = history[1].id; // seen already: its last change
            else if (plan->unseen)
                before = 0; // nothing seen yet: all of it is new
            // Two versions the user chose stay while they are kept.
            const auto kept = [&](qint64 version) {
                // 0 is the "nothing" entry of the older box, which is always there to choose.
                return version == 0
                    || std::any_of(history.cbegin(), history.cend(),
                        [&](const PlanVersion &each) { return each.id == version; });
            };
            // If either chosen version is gone, the pair is ignored and the default one is shown.
            if (m_chosenFor == id && kept(m_chosenFrom) && kept(m_chosenTo)) {
                before = m_chosenFrom;
                after = m_chosenTo;
            }
            showHistory(history, before, after);
            compareVersions(before, after);
        }
        // Marked only after the versions were picked, because the pick depends on the plan being
        // unseen. In the example above the view now shows 4 against 9; the next refresh finds the
        // plan seen and shows 7 against 9.
        if (plan->unseen && markSeen) {
            store->markSeen(id, QDateTime::currentDateTime());
            if (QListWidgetItem *item = PlanList->currentItem()) {
                // The row is redrawn from a copy with the mark taken off, without reading the
                // store again.
                WatchedPlan seen = *plan;
                seen.unseen = false;
                showPlanItem(item, seen);
            }
        }
    } catch (const WatchStoreError &error) {
        UserMessages::ShowMessage(error.message());
    }
}

void TWatchedPlansWindow::showHistory(
    const QList<PlanVersion> &history, qint64 before, qint64 after)
{
    const QSignalBlocker quietFrom(FromVersionBox);
    const QSignalBlocker quietTo(ToVersionBox);
    FromVersionBox->clear();
    ToVersionBox->clear();
    for (const PlanVersion &version : history) {
        // To the second: two checks in one minute are two versions.
        const QDateTime local = version.received.toLocalTime();
        const QString when = QLocale().toString(local.date(), QLocale::ShortFormat) + u' '
            + local.time().toString(QStringLiteral("HH:mm:ss"));
        const QString text = version.cut ? tr("%1 (cut)").arg(when) : when;
        FromVersionBox->addItem(text, version.id);
        ToVersionBox->addItem(text, version.id);
    }
    // Only the older box has this entry: any version can be compared with nothing, which shows all
    // of it as added.
    FromVersionBox->addItem(tr("nothing (before the first)"), qint64(0));
    // An id that is not among the entries gives index -1, which leaves the box blank.
    FromVersionBox->setCurrentIndex(FromVersionBox->findData(before));
    ToVersionBox->setCurrentIndex(ToVersionBox->findData(after));
}

void TWatchedPlansWindow::compareVersions(qint64 before, qint64 after)
{
    WatchStore *store = m_controller.store();
    if (!store)
        return;
    // The key stays empty here, so neither a finished diff nor the new-lines box replaces this
    // message.
    if (before == after) {
        showText(tr("No change since the plan was first fetched."));
        return;
    }
    // The lower id is taken as the older version, so a pair chosen the wrong way round still reads
    // forwards: 9 with 4 becomes the key "4:9". The boxes keep the user's order.
    if (before > after)
        std::swap(before, after);
    m_shownDiffKey = QStringLiteral("%1:%2").arg(before).arg(after);
    QByteArray beforeText;
    QByteArray afterText;
    // The replies can be large and are read only for a pair the worker does not know yet. A
    // version the store does not give, such as 0, leaves its text empty.
    if (!m_diffs.known(m_shownDiffKey)) {
        if (const std::optional<PlanVersion> version = store->version(before))
            beforeText = version->reply;
        if (const std::optional<PlanVersion> version = store->version(after))
            afterText = version->reply;
    }
    // No result yet means the worker is still busy; its ready signal brings showComparedDiff,
    // which draws the result under the same key.
    const std::optional<PlanDiff> diff = m_diffs.diff(m_shownDiffKey, beforeText, afterText);
    if (diff)
        showComparison(*diff);
    else
        showText(tr("Comparing the versions..."));
}

void TWatchedPlansWindow::showComparedDiff()
{
    // The key is empty while a hint or a whole reply is shown. The test for a known diff matters
    // too: the call below passes empty texts, which must stand for a finished diff and never be
    // compared themselves.
    if (m_shownDiffKey.isEmpty() || !m_diffs.known(m_shownDiffKey))
        return;
    if (const std::optional<PlanDiff> diff = m_diffs.diff(m_shownDiffKey, {}, {}))
        showComparison(*diff);
}

// The order of the cases counts: with the new-lines box ticked, even a replaced plan lists its new
// lines instead of the summary.
void TWatchedPlansWindow::showComparison(const PlanDiff &diff)
{
    if (diff.hunks.isEmpty())
        showText(tr("No change since the plan was first fetched."));
    else if (NewLinesBox->isChecked())
        showNewLines(diff);
    else if (diff.replaced)
        showText(tr("The plan was replaced: %1 lines removed, %2 added. Show Current Reply "
                    "shows the new text.")
                     .arg(diff.removedLines)
                     .arg(diff.addedLines));
    else
        showDiff(diff.hunks);
}

void TWatchedPlansWindow::showDiff(const QByteArray &diff)
{
    const QPalette colours = palette();
    const QColor base = colours.color(QPalette::Base);
    QTextBlockFormat kept;
    QTextBlockFormat added;
    // The tints are a quarter of green or red over the theme's own background, so the theme's text
    // colour stays readable on light and dark alike.
    added.setBackground(blend(base, QColor(0, 200, 0), 0.25));
    QTextBlockFormat removed;
    removed.setBackground(blend(base, QColor(230, 0, 0), 0.25));
    QTextCharFormat text;
    text.setForeground(colours.color(QPalette::Text));
    QTextCharFormat hunk = text;
    hunk.setForeground(blend(colours.color(QPalette::Text), base, 0.45));

    DiffView->clear();
    DiffView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QTextCursor cursor(DiffView->document());
    bool first = true;
    const QList<QByteArrayView> lines = linesOf(diff);
    for (const QByteArrayView line :
        lines.first(qMin<qsizetype>(lines.size(), MaxShownDiffLines))) {
        // An empty line counts as unchanged, so the cut of its first byte below is made only on
        // lines that have a mark.
        const char mark = line.isEmpty() ? ' ' : line.front();
        // A noise line is shown where it is, greyed, not as a change.
        const bool noise = (mark == '+' || mark == '-') && m_shownNoise.ignores(line.sliced(1));
        const QTextBlockFormat &block = noise ? kept
            : mark == '+'                     ? added
            : mark == '-'                     ? removed
                                              : kept;
        // A cleared document already holds one block. The first line takes that block; inserting
        // another would leave a blank line on top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        // Hunk headers and noise lines share the grey text; the tint behind a line comes from its
        // block.
        cursor.insertText(displayBytes(line), mark == '@' || noise ? hunk : text);
    }
    // The rest is counted, not dropped silently: 5003 lines show 5000 and a last line that speaks
    // of 3 more.
    if (lines.size() > MaxShownDiffLines) {
        cursor.insertBlock(kept);
        cursor.insertText(tr("(%n more line(s) of the diff; Show Current Reply shows the new text)",
                              nullptr, int(lines.size() - MaxShownDiffLines)),
            hunk);
    }
    DiffView->moveCursor(QTextCursor::Start);
}

void TWatchedPlansWindow::showNewLines(const PlanDiff &diff)
{
    QStringList lines;
    for (const QByteArrayView line : PlanLines(diff.hunks)) {
        // Noise rules see the line without its mark, as in showDiff, so a rule anchored with ^
        // matches from the plan's own first character.
        if (line.startsWith('+') && !m_shownNoise.ignores(line.sliced(1)))
            lines.append(displayBytes(line.sliced(1)));
        // The limit counts the lines kept; removed, unchanged and noise lines use none of it.
        if (lines.size() == MaxShownDiffLines)
            break;
    }
    // Also the case when the diff only removes lines or when its added lines are all noise.
    if (lines.isEmpty())
        showText(tr("No new lines."));
    else
        showLines(lines.join(u'\n'));
}

void TWatchedPlansWindow::showText(const QString &text)
{
    // The program's own words fit the view in any language; a plan's lines
    // keep their shape.
    DiffView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The view would write new text in the format of the diff's last cursor
    // place, the grey of a hunk line.
    DiffView->setCurrentCharFormat(QTextCharFormat());
    DiffView->setPlainText(text);
}

void TWatchedPlansWindow::showLines(const QString &lines)
{
    showText(lines);
    // After showText, which turns wrapping on; the other way round the plan's long lines would be
    // folded.
    DiffView->setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Shows the reply line by line, without tints and without the line limit of the diff.
void TWatchedPlansWindow::showReply(const QByteArray &reply)
{
    QStringList lines;
    for (const QByteArrayView line : linesOf(reply))
        lines.append(displayBytes(line));
    showLines(lines.join(u'\n'));
}

void TWatchedPlansWindow::stopWatching()
{
    const qint64 id = selectedPlan();
    if (id == 0 || !PlanList->currentItem())
        return;
    // Its versions go with it, and nothing brings them back.
    const QString address = PlanList->currentItem()->data(Qt::UserRole).toString();
    if (!UserMessages::ConfirmOkCancel(tr("Stop Watching"),
            tr("Stop watching %1? Its kept versions are deleted.").arg(address)))
        return;
    // Events are still handled while the question is open, so the selection can change under it.
    // The plan is dropped only if it is still the one the question named.
    if (selectedPlan() == id)
        m_controller.stopWatching(id);
}

void TWatchedPlansWindow::applyNoiseRules()
{
    WatchStore *store = m_controller.store();
    const qint64 id = selectedPlan();
    if (!store || id == 0)
        return;
    QStringList patterns = NoiseRulesEdit->toPlainText().split(u'\n');
    // An empty pattern matches any line, so a blank line left in the field would turn every change
    // into noise. A line of spaces is not empty and stays a rule.
    patterns.removeAll(QString());
    QString error;
    const std::optional<NoiseRules> rules = NoiseRules::fromPatterns(patterns, error);
    // One pattern that can not be used rejects the whole set: nothing is stored, and the user's
    // text stays in the field to be corrected.
    if (!rules) {
        UserMessages::ShowMessage(error);
        return;
    }
    try {
        store->setNoiseRules(id, *rules);
    } catch (const WatchStoreError &failure) {
        UserMessages::ShowMessage(failure.message());
        return;
    }
    // Before the refresh, since showPlan leaves a modified field alone; now it writes the stored
    // rules back into it.
    NoiseRulesEdit->document()->setModified(false);
    refreshSelected();
}

void TWatchedPlansWindow::showBackgroundChecks()
{
    const TBackgroundChecks &checks = m_controller.backgroundChecks();
    const QSignalBlocker quiet(KeepCheckingBox);
    // The tick follows the state and not the click: if a switch-on does not end in On, the tick
    // goes away again.
    KeepCheckingBox->setChecked(checks.state() == TBackgroundChecks::State::On);
    KeepCheckingBox->setEnabled(checks.state() == TBackgroundChecks::State::On
        || checks.state() == TBackgroundChecks::State::Off);
    KeepCheckingBox->setToolTip(checks.state() == TBackgroundChecks::State::Unavailable
            ? checks.reason()
            : tr("Checks every hour while Tolvane is closed, with notifications"));
}

void TWatchedPlansWindow::importPlans()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Import Watched Plans"), QString(),
        tr("Watch lists (*.opml *.txt);;All files (*)"));
    // A cancelled dialog gives an empty path.
    if (!path.isEmpty())
        m_controller.importPlans(path);
}

void TWatchedPlansWindow::exportPlans()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Watched Plans"),
        QStringLiteral("watched.opml"), tr("OPML (*.opml);;Plain text (*.txt)"));
    if (!path.isEmpty())
        m_controller.exportPlans(path);
}

void TWatchedPlansWindow::saveCheckSettings()
{
    // The controller takes 0 as no periodic check, so the number in the box is not saved while it
    // is unticked: after unticking at 90, a window made anew offers 60.
    m_controller.setCheckMinutes(PeriodicCheckBox->isChecked() ? CheckMinutesBox->value() : 0);
}

void TWatchedPlansWindow::changeEvent(QEvent *event)
{
    // Change events can arrive while the constructor still runs, before the controls exist, hence
    // the test of the button below. A whole reply carries no tints and needs no redrawing for a
    // new palette.
    QWidget::changeEvent(event);
    // A dark theme chosen while the window is open: the diff takes its colours.
    if (event->type() == QEvent::PaletteChange && CurrentReplyButton
        && !CurrentReplyButton->isChecked())
        later(&TWatchedPlansWindow::refreshSelected);
    // Back to a window whose plan shown changed meanwhile: now it is seen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        later(&TWatchedPlansWindow::seeShownChange);
}
