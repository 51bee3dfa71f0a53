#pragma once

#include <QFont>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

// The options dialog's font selection: Execute offers the fonts starting from
// Font and, when the user confirms a choice, keeps it in Font.
class TFontDialog : public QObject
{
    Q_OBJECT

public:
    // Asks for a font; no value when the user cancelled.
    using Chooser = std::function<std::optional<QFont>(const QFont &start, QWidget *parent)>;

    explicit TFontDialog(QObject *parent = nullptr);

    QFont Font;

    // True when a font was confirmed.
    bool Execute(QWidget *parent);

    // Replaces Qt's font dialog, so that tests need no modal dialog; returns
    // the chooser it replaces.
    Chooser setChooser(Chooser chooser);

    // Qt's font dialog, without limits on the size.
    static std::optional<QFont> askWithFontDialog(const QFont &start, QWidget *parent);

private:
    Chooser m_chooser;
};
