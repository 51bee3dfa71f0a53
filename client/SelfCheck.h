#pragma once

#include "platform/ShortText.h"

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

// One line of the self-check's result.
struct SelfCheckRow
{
    enum class Verdict { Pass, Warn, Fail, Note };
    Verdict verdict = Verdict::Note;
    QString text;

    // "PASS  text", as the terminal prints it and the server window shows it.
    QString line() const;
};

// What the self-check asks and of whom.
struct SelfCheckPlan
{
    // The full set of probes goes to the first target that answers; every
    // target is tried for its address family.
    QList<SelfCheckTarget> targets;
    // A name that has a plan on the server; empty when none is known.
    ShortText name;
    // Where name came from (said in the rows), or why none is known.
    QString nameOrigin;
    // The host that someone on another network would finger (the last line).
    QString publicHost;
    int timeOutMs = 5000;
    // Whether a target that does not answer, beside one that does, is only a
    // warning: our own server listens on IPv4 alone where the system has no
    // IPv6.
    bool otherFamiliesOptional = false;
};

// How the server at a set of addresses looks from a client: the probes of a
// Finger server, one at a time (the table of a server fills up otherwise),
// each bounded by the time-out. It uses only what any Finger server answers,
// never the files or the log of ours, and it never runs the event loop of its
// own: rows come from later turns of the loop, the end last.
class SelfCheck : public QObject
{
public:
    // The exit status of tolvane --self-check.
    static constexpr int Passed = 0; // nothing failed (warnings may be)
    static constexpr int ProbeFailed = 1;
    static constexpr int NothingAnswers = 2; // no target could be connected to

    // Clients the server's table is filled with before the one that must
    // still be answered.
    static constexpr int SilentClients = 5;

    using RowSink = std::function<void(const SelfCheckRow &row)>;
    using DoneSink = std::function<void(int status)>;

    explicit SelfCheck(SelfCheckPlan plan, QObject *parent = nullptr);
    ~SelfCheck() override;

    void start(RowSink onRow, DoneSink onDone);
    bool running() const { return m_running; }

private:
    // The steps, each started by the end of the one before.
    void probePlan();
    void probeVerbose();
    void probeEmpty();
    void probeUnknown();
    void judgeLineEnds();
    void fillTable();
    void probeSixth();
    void judgeSixth(const ProbeConnection &sixth);
    // Closes the silent clients; gives how many of them the server ended.
    int endSilentClients();
    void probeFamilies(qsizetype next);
    void judgeFamilies();
    void finish();

    // Runs one probe of request against the current target, bounded by the
    // time-out and extraMs; then next with it.
    void runProbe(const QByteArray &request,
        const std::function<void(const ProbeConnection &)> &next, int extraMs = 0);
    // The first probe against the current target could not connect: the
    // next target, or the end when none is left.
    void connectFailed(const ProbeConnection &probe);
    void row(SelfCheckRow::Verdict verdict, const QString &text);
    // A pass when probe was answered and closed, else a failure that says what
    // went wrong; asked begins the row.
    void judgeAnswer(const QString &asked, const ProbeConnection &probe);
    const SelfCheckTarget &target() const { return m_plan.targets[m_current]; }
    // The request of the probes that need one a server answers: the name, or
    // else the empty query.
    QByteArray knownRequest() const;

    SelfCheckPlan m_plan;
    RowSink m_onRow;
    DoneSink m_onDone;
    bool m_running = false;
    bool m_failed = false;
    qsizetype m_current = 0;
    // Which targets answered, and what the others did, for the families' row.
    std::vector<bool> m_answered;
    QStringList m_familyFailures;
    // Answers to compare: the name's, the empty query's, the unknown name's.
    std::optional<QByteArray> m_planAnswer;
    std::optional<QByteArray> m_emptyAnswer;
    QByteArray m_unknownAnswer;
    QByteArray m_verboseAnswer;
    QList<QPointer<ProbeConnection>> m_silent;
    int m_silentConnected = 0;
};
