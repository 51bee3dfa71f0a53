/*
 * Pictures the Setup dialog over a throwaway plans directory and fixed settings, which stay in the
 * global program state afterwards.
 */
#include "window/UoptionsScreenshot.h"

#include "core/ProgramState.h"
#include "window/TextFont.h"
#include "window/Uoptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

bool saveSetupScreenshot(const QString &path)
{
    // Removed with its contents when the function returns; the dialog, declared later, is
    // destroyed before it.
    const QTemporaryDir sample(QDir::tempPath() + QStringLiteral("/finger-XXXXXX"));
    const QString plans = sample.filePath(QStringLiteral("plans"));
    if (!sample.isValid() || !QDir().mkpath(plans + QStringLiteral("/archive"))
        || !QDir().mkpath(plans + QStringLiteral("/staff")))
        return false;

    TProgramState &state = Program();
    state.ServerPath = ShortText(QFile::encodeName(plans));
    state.FingerServerEnabled = true;
    state.TimeOutMs = 5000;
    TextFont() = QFont(QStringLiteral("Courier New"));
    TextFont().setPointSize(8);

    TFOptions dialog;
    dialog.show();
    QApplication::processEvents();
    return dialog.grab().save(path, "PNG");
}
