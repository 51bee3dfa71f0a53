#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The plan files of the server directory as their writer changes them. Only
// names inside the directory are made: a name is a plain file name, and
// nothing is ever written through a symbolic link (a plan that is a link is
// refused: whoever made it may point it anywhere).
class PlanDirectory
{
public:
    // Why a typed name cannot be a plan's name.
    enum class NameProblem {
        None,
        Empty,
        Slash, // "/": a step out of the directory
        DotDot,
        Nul,
        LeadingDot, // a hidden file, which the editor's list would not show
        NotRequestable, // no request line names it (a control character, "\", ":", too long)
    };

    explicit PlanDirectory(QString directory);

    const QString &directory() const { return m_directory; }

    // The file name for a typed plan name: the name with ".pln" added (unless
    // it ends so already), or the problem.
    NameProblem checkName(const QString &typed, QString &fileName) const;

    // The file names of the plans there, in order.
    QStringList plans() const;
    // The plan named the empty request answers.
    static QString defaultsFileName() { return QStringLiteral("defaults.pln"); }

    // Whether fileName is a symbolic link in the directory.
    bool isLink(const QString &fileName) const;

    // A plan's bytes, or nothing with error saying why. A plan that is a link
    // is read only as the server would read it, by the server's own rule.
    std::optional<QByteArray> read(const QString &fileName, QString &error) const;

    // Writes a plan's content atomically, keeping the mode and owner of the
    // file it replaces; a new plan is made without replacing anything that
    // appears meanwhile. Refused for a link, for what is no regular file, and
    // for a read-only file. False with error saying why.
    bool save(const QString &fileName, QByteArrayView content, QString &error) const;
    // Makes an empty plan of that name, never replacing anything of the name.
    bool create(const QString &fileName, QString &error) const;
    // Renames a plan without replacing one of the new name.
    bool rename(const QString &from, const QString &to, QString &error) const;
    // Removes the name (a link is removed, never its target).
    bool remove(const QString &fileName, QString &error) const;

private:
    static bool isNameInside(const QString &fileName, QString &error);
    QByteArray pathOf(const QString &fileName) const;

    QString m_directory;
};
