// The plan checks on any bytes: findings in line order, on lines the plan has,
// each with a text, and each formatted on one line.
#include "fuzz/FuzzCheck.h"
#include "plans/PlanLint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<PlanFinding> findings = PlanLint::checkContent(content);
    const qsizetype lines = content.count('\n') + 1;
    qsizetype previous = 1;
    QStringList formatted;
    for (const PlanFinding &finding : findings) {
        FUZZ_CHECK(finding.line >= previous && finding.line <= lines);
        FUZZ_CHECK(!finding.text().isEmpty());
        previous = finding.line;
        const QString line = PlanLint::format(QStringLiteral("x.pln"), finding);
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'));
        FUZZ_CHECK(
            line.startsWith(QStringLiteral("x.pln:") + QString::number(finding.line) + u':'));
        formatted.append(line);
    }
    // The same bytes give the same findings.
    QStringList again;
    for (const PlanFinding &finding : PlanLint::checkContent(content))
        again.append(PlanLint::format(QStringLiteral("x.pln"), finding));
    FUZZ_CHECK(again == formatted);
    return 0;
}
