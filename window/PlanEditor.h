#pragma once

#include "plans/PlanDirectory.h"
#include "plans/PlanLineEnds.h"
#include "plans/PlanLint.h"

#include <QMargins>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTextBlock;
class TPlanPreview;

// The plan editor: the plans of the server directory, one of them in a
// plain-text editor in the reply font, its lint findings marked at their
// lines, and beside it a preview of what a reader sees. Saves are atomic and
// never go through a link (PlanDirectory). Whatever asks the user something
// or writes a file runs queued, never inside the handler of a key, a button
// or the close.
class TPlanEditor : public QWidget
{
    Q_OBJECT

public:
    enum class Encoding { Utf8, Latin1 };

    // directory: the server directory; serverPort: the port the window's
    // server listens on, 0 while it is off.
    TPlanEditor(QString directory, std::function<uint16_t()> serverPort, QWidget *parent = nullptr);

    // Shows the window and reads the directory again.
    void open();
    const QString &directory() const { return m_directory.directory(); }
    // Reads the list of plans again, keeping the current one.
    void refreshList();

    // The plan in the editor (a file name), empty when none.
    const QString &currentPlan() const { return m_current; }
    bool isModified() const;
    // The bytes a save writes now: the text with the chosen line ends and encoding.
    QByteArray contentBytes() const;
    // The findings now marked: of the text as typed and of the file as saved.
    const QList<PlanFinding> &findings() const { return m_findings; }
    PlanLineEnds::Kind lineEnds() const { return m_lineEnds; }
    Encoding encoding() const { return m_encoding; }

    // Closes the window, asking about changes first; then (queued) runs
    // after, unless the user kept the window open.
    void closeThen(std::function<void()> after);

    // Each of these queues its work (and any question) for the event loop.
    void selectPlan(const QString &fileName);
    void newPlan();
    void renamePlan();
    void deletePlan();
    void savePlan();
    void setLineEnds(PlanLineEnds::Kind kind);
    // The bytes read in the other encoding (they stay as they are); text that
    // the old one cannot store is kept as text.
    void setEncoding(Encoding encoding);
    // The fixes of the Fix button: every line end CR LF; every stray byte
    // read as Latin-1 (the plan is then UTF-8).
    void fixLineEnds();
    void fixStrayBytes();
    // Starts an entry at the top of the plan: today's date, a line for the
    // entry, and a blank line before the older ones.
    void startTodaysEntry();

    // Brings the preview and the marks up to date now (they follow the text
    // after a short pause).
    void updatePreview();

    QListWidget *PlanList = nullptr;
    QLineEdit *NameEdit = nullptr;
    QPushButton *BNew = nullptr;
    QPushButton *BRename = nullptr;
    QPushButton *BDelete = nullptr;
    QPushButton *BSave = nullptr;
    QPushButton *BFix = nullptr;
    QPushButton *BToday = nullptr;
    QAction *FixLineEndsAction = nullptr;
    QAction *FixStrayBytesAction = nullptr;
    QComboBox *LineEndBox = nullptr;
    QComboBox *EncodingBox = nullptr;
    QPlainTextEdit *TextEdit = nullptr;
    QListWidget *FindingList = nullptr;
    QLabel *StatusLabel = nullptr;
    TPlanPreview *Preview = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs work on the next turn of the event loop, inside the exception guard.
    void queue(std::function<void()> work);
    // The file name of the name typed below the list; a message says what is wrong with it.
    std::optional<QString> typedFileName() const;
    void createControls();
    QLabel *buddyLabel(const QString &text, QWidget *buddy);
    void setTabOrderByPlace();
    void arrangeForScreen();
    void relayout();
    void connectControls();
    // Asks about unsaved changes and then runs next, unless the user cancels.
    void afterChangesSettled(const std::function<void()> &next);
    bool saveNow();
    void load(const QString &fileName);
    void showNoPlan();
    void showPlanText(const QByteArray &bytes);
    // Shows bytes in the chosen encoding and line ends, keeping the modified state.
    void showBytes(const QByteArray &bytes);
    // The position in block of a byte column (from 1) of its saved line.
    int positionOfColumn(const QTextBlock &block, int column) const;
    void markFindings();
    void refreshServingFinding();
    void fillLineEndBox();
    void selectListItem(const QString &fileName);
    QString nameProblemText(PlanDirectory::NameProblem problem) const;
    QString captionName() const;
    void updateTitle();
    // A text of the box as a save writes it (before the encoding).
    QString savedText(QString text) const;

    QSplitter *m_workSplitter = nullptr; // the text, and beside it the previews
    QSplitter *m_sideSplitter = nullptr; // the list, and under it the previews on a narrow screen
    QMargins m_wideMargins;
    PlanDirectory m_directory;
    QString m_current;
    bool m_readOnly = false;
    bool m_closeAllowed = false;
    bool m_unencodable = false; // Latin-1 chosen, and the text holds more than it can store
    // U+240D in the box stands for a carriage return inside a line.
    bool m_carriageReturnSymbol = true;
    PlanLineEnds::Kind m_lineEnds = PlanLineEnds::Kind::CrLf;
    Encoding m_encoding = Encoding::Utf8;
    QList<PlanFinding> m_findings;
    std::optional<PlanFinding> m_servingFinding;
    QString m_loadNote;
    QString m_contentNote; // what the text box does with the plan's bytes
    QTimer m_previewTimer;
    std::function<void()> m_afterClose;
};
