#pragma once

#include "platform/ShortText.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// One thing about a plan that a client would show otherwise than its writer
// meant, or that keeps the server from sending it at all.
struct PlanFinding
{
    qsizetype line = 1; // from 1; a finding about the whole file is on line 1
    bool warning = false; // shown badly by many clients, but shown
    QString text;

    friend bool operator==(const PlanFinding &, const PlanFinding &) = default;
};

// The checks of a plan, for the editor's marks and tolvane --lint-plan alike.
namespace PlanLint {

inline constexpr qsizetype LargePlanBytes = 64 * 1024;

// What the bytes of a plan give a client: invalid UTF-8, control characters
// other than the tab, bare or mixed line feeds, lines longer than the reply
// view keeps, more lines than it holds, and a size over 64 KB. In line order.
QList<PlanFinding> checkContent(QByteArrayView content);

// Whether the server would refuse the file at filePath when a client asks for
// it. Judged only when the file sits in serverPath (otherwise no finding):
// whether any request names it, and then the server's own rule on links,
// owners and file types.
std::optional<PlanFinding> checkServing(const QString &filePath, const ShortText &serverPath);

// "FILE:LINE: text", with "warning: " before the text of a warning.
QString format(const QString &fileName, const PlanFinding &finding);

} // namespace PlanLint
