#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ServerWindowLauncher;
class TDirectoryListBox;
class TDriveComboBox;
class TFontDialog;

// The options dialog "Setup": the Finger server switch and directory, the
// reply font and the query time-out. Created once at start, hidden between
// openings; its controls keep their state from one opening to the next. It
// changes the program-wide settings only; the main window applies and saves
// them when the dialog has closed.
class TFOptions : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 404;
    static constexpr int ClientHeight = 291;

    explicit TFOptions(QWidget *parent = nullptr);
    ~TFOptions() override;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;
    QCheckBox *CBFingerServer = nullptr;
    TDirectoryListBox *Path = nullptr;
    TDriveComboBox *Unidad = nullptr;
    QPushButton *BFont = nullptr;
    QLineEdit *EFont = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QPushButton *BOk = nullptr;
    // Opens the server window; enabled while the server listens.
    QPushButton *BServerWindow = nullptr;
    QPushButton *BPlans = nullptr;
    TFontDialog *FontDialog1 = nullptr;

    // Runs once per opening: fills the controls from the program-wide settings.
    void FormActivate();
    // Takes the entries into the program-wide settings and closes the dialog.
    void BOkClick();
    // Lets the user choose the reply font.
    void BFontClick();
    // Shows the drive chosen in Unidad in Path.
    void UnidadChange();

    // Face name, ", ", size in points: how EFont shows a font.
    static QString describeFont(const QFont &font);

    // The main window's server window, for the Server Window button; none:
    // the button stays disabled.
    void setServerWindows(ServerWindowLauncher *launcher);

signals:
    // The Plans button: the window opens the plan editor.
    void plansRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void nameControls();
    void connectControls();
    void rememberDirectory(const QString &directory);

    bool m_open = false;
    // The directory last shown on each drive, taken again when the drive is chosen.
    QHash<QString, QString> m_driveDirectories;
    QPointer<ServerWindowLauncher> m_serverWindows;
};

// The options dialog, created hidden once the main window exists.
extern TFOptions *FOptions;
