#pragma once

#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// What counts as a change of a plan: its lines compared without their line
// ends, except the lines that one of the plan's noise rules matches (an
// "Updated: 10:00" line, a visitor count), which never make a change by
// themselves. A rule is a regular expression (Perl's syntax, matched
// anywhere in the line, the line read as UTF-8). The rules come from the
// user or from the watch list's file, so their work is bounded: at most
// MaxRules rules of at most MaxPatternLength characters each, matched
// against at most the first MaxMatchedBytes bytes of a line.
class NoiseRules
{
public:
    static constexpr int MaxRules = 20;
    static constexpr qsizetype MaxPatternLength = 200;
    static constexpr qsizetype MaxMatchedBytes = 4096;

    NoiseRules() = default;

    // The rules of patterns, or none with error saying what is wrong.
    static std::optional<NoiseRules> fromPatterns(const QStringList &patterns, QString &error);
    // The rules as the watch list keeps them: one pattern a line.
    static std::optional<NoiseRules> fromText(const QString &text, QString &error);

    bool isEmpty() const { return m_rules.isEmpty(); }
    QStringList patterns() const;
    QString text() const { return patterns().join(u'\n'); }

    // True when a rule matches line (without its line end).
    bool ignores(QByteArrayView line) const;
    // True when the two versions hold the same lines apart from ignored ones.
    bool sameLines(QByteArrayView before, QByteArrayView after) const;

private:
    QList<QRegularExpression> m_rules;
};
