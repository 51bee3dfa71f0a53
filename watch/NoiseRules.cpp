/*
 * Compiles patterns into regular expressions and leaves the lines they match out when two plan
 * versions are compared. Both factories go through the same checks, and the first pattern to fail
 * rejects the whole list, so no partly filled object is returned. sameLines() relies on ignores()
 * for each line once there are rules.
 */
#include "watch/NoiseRules.h"

#include "watch/PlanDiff.h"

std::optional<NoiseRules> NoiseRules::fromPatterns(const QStringList &patterns, QString &error)
{
    NoiseRules rules;
    if (patterns.size() > MaxRules) {
        error = QStringLiteral("A plan takes at most %1 noise rules.").arg(MaxRules);
        return std::nullopt;
    }
    for (const QString &pattern : patterns) {
        if (pattern.isEmpty()) {
            error = QStringLiteral("An empty noise rule would ignore every line.");
            return std::nullopt;
        }
        if (pattern.size() > MaxPatternLength) {
            error = QStringLiteral("The noise rule \"%1...\" is longer than %2 characters.")
                        .arg(pattern.first(20))
                        .arg(MaxPatternLength);
            return std::nullopt;
        }
        QRegularExpression rule(pattern);
        if (!rule.isValid()) {
            error = QStringLiteral("The noise rule \"%1\" is not a regular expression: %2")
                        .arg(pattern, rule.errorString());
            return std::nullopt;
        }
        rule.optimize();
        rules.m_rules.append(std::move(rule));
    }
    return rules;
}

std::optional<NoiseRules> NoiseRules::fromText(const QString &text, QString &error)
{
    // Splitting an empty text would give one empty pattern, which fromPatterns() rejects, so it is
    // passed on as no rules.
    return fromPatterns(text.isEmpty() ? QStringList() : text.split(u'\n'), error);
}

QStringList NoiseRules::patterns() const
{
    QStringList patterns;
    for (const QRegularExpression &rule : m_rules)
        patterns.append(rule.pattern());
    return patterns;
}

bool NoiseRules::ignores(QByteArrayView line) const
{
    if (m_rules.isEmpty())
        return false;
    // The limit counts bytes, so the cut may fall inside a UTF-8 character, whose remains decode
    // as a replacement character.
    const QString text = QString::fromUtf8(line.first(qMin(line.size(), MaxMatchedBytes)));
    for (const QRegularExpression &rule : m_rules) {
        if (rule.match(text).hasMatch())
            return true;
    }
    return false;
}

bool NoiseRules::sameLines(QByteArrayView before, QByteArrayView after) const
{
    if (m_rules.isEmpty())
        return SamePlanLines(before, after);
    const auto kept = [this](QByteArrayView text) {
        QByteArray lines;
        for (const QByteArrayView line : PlanLines(text)) {
            if (!ignores(line)) {
                lines += line;
                // Without the LF, the lines "ab", "c" and "a", "bc" would compare equal.
                lines += '\n';
            }
        }
        return lines;
    };
    // With the rule ^Updated, "A", "Updated: 10:00" and "A", "Updated: 10:05" both reduce to "A".
    return kept(before) == kept(after);
}
