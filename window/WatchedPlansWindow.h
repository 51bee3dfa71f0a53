#pragma once

#include "watch/PlanDiffWorker.h"
#include "watch/WatchStore.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TWatchController;

// The Watched Plans window: the watch list on the left, a plan's unseen
// changes marked; on the right what changed in the selected plan since it
// was last seen (or, once seen, in its last change), removed and added lines
// in colours made from the palette, and a click away the whole reply as it
// came. Choosing a plan marks its change seen, and so does a change of the
// plan shown while the window is active; nothing is chosen when the window
// opens, so the marks stay until the user looks. Below: Check Now, Stop
// Watching, and the periodic check and notification, both off at first.
class TWatchedPlansWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TWatchedPlansWindow(TWatchController &controller, QWidget *parent = nullptr);

    QListWidget *PlanList = nullptr;
    QPlainTextEdit *DiffView = nullptr;
    QLabel *PlanFacts = nullptr;
    QPushButton *CheckNowButton = nullptr;
    QPushButton *StopWatchingButton = nullptr;
    QPushButton *CurrentReplyButton = nullptr; // checked: the whole reply instead of the diff
    QCheckBox *PeriodicCheckBox = nullptr;
    QSpinBox *CheckMinutesBox = nullptr;
    QCheckBox *NotifyBox = nullptr;
    QCheckBox *KeepCheckingBox = nullptr; // the user units, where systemd runs them
    QPlainTextEdit *NoiseRulesEdit = nullptr; // the selected plan's rules, one a line
    QPushButton *ApplyNoiseRulesButton = nullptr;
    QComboBox *FromVersionBox = nullptr; // the kept versions, newest first, and "nothing"
    QComboBox *ToVersionBox = nullptr;
    QCheckBox *NewLinesBox = nullptr; // the added lines alone
    QPushButton *ImportButton = nullptr;
    QPushButton *ExportButton = nullptr;

    // The plan selected; 0 when none is.
    qint64 selectedPlan() const;
    // Selects the plan, whose change is then shown (and seen).
    void selectPlan(qint64 planId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void connectControls();
    // Each runs from the event loop, never inside the handler that asked for it.
    void later(void (TWatchedPlansWindow::*step)());
    void reloadList();
    // A check changed one plan: its row alone is shown again.
    void updateRow(qint64 planId);
    // The user chose a plan: its change is shown and seen.
    void showSelected();
    // The list changed under the plan shown: it is shown again as it is now,
    // and its change is seen when the window is the active one.
    void refreshSelected();
    // The window became active: the change of the plan shown is seen.
    void seeShownChange();
    void showPlan(bool markSeen);
    // The diff of two versions (0: none), from the worker; until it is there
    // the view says that it is coming.
    void compareVersions(qint64 before, qint64 after);
    void showComparedDiff();
    void showHistory(const QList<PlanVersion> &history, qint64 before, qint64 after);
    void showNewLines(const PlanDiff &diff);
    void showComparison(const PlanDiff &diff);
    void stopWatching();
    void saveCheckSettings();
    void showBackgroundChecks();
    void importPlans();
    void exportPlans();
    void showDiff(const QByteArray &diff);
    void applyNoiseRules();
    void showReply(const QByteArray &reply);
    // Plain text in the view's own colours, whatever the diff before it had.
    void showText(const QString &text);
    // A plan's own lines, as they are, unwrapped.
    void showLines(const QString &lines);

    TWatchController &m_controller;
    QList<qint64> m_planIds; // the list's rows
    PlanDiffWorker m_diffs;
    QString m_shownDiffKey; // the versions whose diff the view shows or waits for
    qint64 m_chosenFor = 0; // the plan whose versions the user chose to compare
    qint64 m_chosenFrom = 0;
    qint64 m_chosenTo = 0;
    qint64 m_rulesShownFor = 0; // the plan whose rules the edit holds
    NoiseRules m_shownNoise; // the rules of the plan shown: its ignored lines are greyed
    QPointer<QWidget> m_focusHandedTo; // where Check Now's focus went while it checks
};
