#pragma once

#include "platform/ShortText.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ProbeConnection;

// One address the self-check connects to: an address literal (IPv4 or IPv6)
// and a port.
struct SelfCheckTarget
{
    ShortText address;
    uint16_t port = 79;
};

// One result of the self-check: a probe's stable name, its verdict, how
// binding the rule it checks is (with the section of RFC 1288 it comes from;
// None for this program's own advice) and what was seen.
struct SelfCheckRow
{
    enum class Verdict { Pass, Warn, Fail, Note };
    enum class Level { Must, Should, May, None };
    Verdict verdict = Verdict::Note;
    QString name;
    Level level = Level::None;
    QString section; // of RFC 1288, with a level other than None
    QString text;

    // "PASS", "WARN", "FAIL", "NOTE".
    QString verdictText() const;
    // "MUST, RFC 1288 2.2", "NONE".
    QString levelText() const;
    // "PASS  plan [MUST, RFC 1288 2.3]: text", as the terminal prints it.
    QString line() const;
};

// What the self-check asks and of whom.
struct SelfCheckPlan
{
    // The full set of probes goes to the first target that answers; every
    // other target is asked the plan and must give the same answer.
    QList<SelfCheckTarget> targets;
    // A name that has a plan on the server; empty when none is known.
    ShortText name;
    // Where name came from (said in the rows), or why none is known.
    QString nameOrigin;
    // The plan of name is the very file the empty query gets.
    bool planIsDefaults = false;
    // The host that someone on another network would finger (the last line).
    QString publicHost;
    int timeOutMs = 5000;
    // Whether a target that does not answer, beside one that does, is only a
    // warning: our own server listens on IPv4 alone where the system has no
    // IPv6.
    bool otherFamiliesOptional = false;
    // The probes of how the server treats abuse, asked for with --hostile.
    bool hostile = false;
};

// How the server at a set of addresses looks from a client: the probes of a
// Finger server, one at a time (the table of a server fills up otherwise),
// each bounded by the time-out and by what its connection keeps of the
// answer. It uses only what any Finger server answers, never the files or the
// log of ours, and it never runs the event loop of its own: rows come from
// later turns of the loop, the end last. The rows' texts go through the
// translation of the program, so a window shows them in the user's language.
class SelfCheck : public QObject
{
    Q_DECLARE_TR_FUNCTIONS(SelfCheck)

public:
    // The exit status of tolvane --self-check.
    static constexpr int Passed = 0; // nothing failed (warnings may be)
    static constexpr int ProbeFailed = 1;
    static constexpr int NothingAnswers = 2; // no target could be connected to

    // Clients the server's table is filled with before the one that must
    // still be answered.
    static constexpr int SilentClients = 5;
    // How long beyond the time-out the sixth client may wait for a place: a
    // server may hold a newcomer until a silent client gives its place up.
    static constexpr int AdmissionWaitMs = 2000;
    // A close later than this after the answer's last byte is a warning.
    static constexpr int LateCloseMs = 1000;
    // An answer larger than this without a line end is no plan.
    static constexpr qint64 PlanCap = 1024 * 1024;
    // The request of the long-line probe, without a line feed.
    static constexpr int LongLineBytes = 2048;
    // No more addresses than this are asked for the same answer.
    static constexpr int MaxTargets = 16;

    using RowSink = std::function<void(const SelfCheckRow &row)>;
    using DoneSink = std::function<void(int status)>;

    explicit SelfCheck(SelfCheckPlan plan, QObject *parent = nullptr);
    ~SelfCheck() override;

    void start(RowSink onRow, DoneSink onDone);
    bool running() const { return m_running; }

private:
    // What a probe's connection kept of an answer.
    struct Answer
    {
        QByteArray request;
        QByteArray prefix;
        qint64 count = 0;
        qint64 lineFeeds = 0;
        bool closed = false;
        qint64 closeDelayMs = 0;
        bool sameBytes(const Answer &other) const
        {
            return closed && other.closed && count == other.count && prefix == other.prefix;
        }
    };
    using Next = std::function<void(const ProbeConnection &)>;

    // The steps, each started by the end of the one before.
    void probePlan();
    void probeVerbose();
    void probeEmpty();
    void probeUnknown();
    void probeForwarding();
    void judgeAnswers();
    void judgeLineEnds();
    void judgeDistinct();
    void judgeCloseDelay();
    void probeLongLine();
    void probeSlowRequest();
    void probePathEscape(int which);
    void probeNulInName();
    void fillTable();
    void probeSixth();
    void judgeSixth(const ProbeConnection &sixth);
    // Closes the silent clients; gives how many of them the server ended.
    int endSilentClients();
    void probeFamilies(qsizetype next);
    void judgeFamilies();
    void finish();
    // Ends the whole check at once, with one row, when memory ran out.
    void outOfMemory();

    // Runs one probe of request (sent as it stands) against the current
    // target; then next with it.
    void runProbe(
        const QByteArray &request, const Next &next, int byteIntervalMs = 0, int extraMs = 0);
    // The first probe against the current target could not connect: the
    // next target, or the end when none is left.
    void connectFailed(const ProbeConnection &probe);
    void row(SelfCheckRow::Verdict verdict, const QString &name, SelfCheckRow::Level level,
        const QString &section, const QString &text);
    // A pass when probe was answered and closed, else a failure that says what
    // went wrong; asked begins the row.
    void judgeAnswer(const QString &name, const QString &section, const QString &asked,
        const ProbeConnection &probe);
    const SelfCheckTarget &target() const { return m_plan.targets[m_current]; }
    // The request of the probes that need one a server answers: the name, or
    // else the empty query.
    QByteArray knownRequest() const;
    // The answer the other addresses must give: to knownRequest.
    const std::optional<Answer> &knownAnswer() const;
    static Answer answerOf(const QByteArray &request, const ProbeConnection &probe);

    SelfCheckPlan m_plan;
    RowSink m_onRow;
    DoneSink m_onDone;
    bool m_running = false;
    bool m_failed = false;
    qsizetype m_current = 0;
    // Which targets answered, and what the others did, for the families' row.
    std::vector<bool> m_answered;
    QStringList m_familyFailures;
    QStringList m_familyDifferences;
    // Answers to compare: the name's, /W's, the empty query's, the unknown
    // name's, the forwarded one's.
    std::optional<Answer> m_planAnswer;
    std::optional<Answer> m_verboseAnswer;
    std::optional<Answer> m_emptyAnswer;
    std::optional<Answer> m_unknownAnswer;
    std::optional<Answer> m_forwardAnswer;
    // The path-escape probe's first answer, judged with the second.
    std::optional<Answer> m_escapeAnswer;
    QString m_escapeText;
    QList<QPointer<ProbeConnection>> m_silent;
    int m_silentConnected = 0;
};
