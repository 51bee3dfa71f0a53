#include "client/SelfCheck.h"

#include "client/ProbeConnection.h"
#include "client/ProbeReport.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

using End = ProbeConnection::End;
using Verdict = SelfCheckRow::Verdict;

// How long the silent clients are given to be taken into the server's table
// before the sixth comes.
constexpr int SettleMs = 300;
// Beyond the time-out, for the sixth: a server may hold a newcomer to a full
// table until a silent client's grace (a second or so) has passed, then
// serve it in that client's place.
constexpr int SixthWaitMs = 2000;

} // namespace

using namespace ProbeReport;

QString SelfCheckRow::line() const
{
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("PASS  ") + text;
    case Verdict::Warn:
        return QStringLiteral("WARN  ") + text;
    case Verdict::Fail:
        return QStringLiteral("FAIL  ") + text;
    case Verdict::Note:
        break;
    }
    return QStringLiteral("NOTE  ") + text;
}

SelfCheck::SelfCheck(SelfCheckPlan plan, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
{ }

SelfCheck::~SelfCheck() = default;

void SelfCheck::start(RowSink onRow, DoneSink onDone)
{
    if (m_running)
        return;
    m_onRow = std::move(onRow);
    m_onDone = std::move(onDone);
    m_running = true;
    m_failed = false;
    m_current = 0;
    m_answered.assign(size_t(m_plan.targets.size()), false);
    m_familyFailures.clear();
    if (m_plan.targets.isEmpty()) {
        row(Verdict::Fail, QStringLiteral("no address to check"));
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_running = false;
                if (m_onDone)
                    m_onDone(NothingAnswers);
            },
            Qt::QueuedConnection);
        return;
    }
    probePlan();
}

void SelfCheck::row(Verdict verdict, const QString &text)
{
    if (verdict == Verdict::Fail)
        m_failed = true;
    if (m_onRow)
        m_onRow(SelfCheckRow {verdict, text});
}

void SelfCheck::judgeAnswer(const QString &asked, const ProbeConnection &probe)
{
    if (answeredAndClosed(probe))
        row(Verdict::Pass, asked + answeredText(probe));
    else
        row(Verdict::Fail, asked + whatWentWrong(probe, m_plan.timeOutMs));
}

QByteArray SelfCheck::knownRequest() const
{
    return m_plan.name.bytes();
}

void SelfCheck::runProbe(const QByteArray &request,
    const std::function<void(const ProbeConnection &)> &next, int extraMs)
{
    auto *probe = new ProbeConnection(target().address, target().port, this);
    probe->start(request, m_plan.timeOutMs + extraMs, {}, [this, probe, next] {
        probe->deleteLater();
        if (probe->connected())
            m_answered[size_t(m_current)] = true;
        next(*probe);
    });
}

void SelfCheck::connectFailed(const ProbeConnection &probe)
{
    const QString failure = familyName(target()) + QStringLiteral(" port ")
        + QString::number(target().port) + QStringLiteral(": ") + whatWentWrong(probe, 0);
    m_familyFailures.append(failure);
    ++m_current;
    if (m_current < m_plan.targets.size()) {
        probePlan();
        return;
    }
    for (const QString &each : std::as_const(m_familyFailures))
        row(Verdict::Fail, QStringLiteral("connect: ") + each);
    m_running = false;
    if (m_onDone)
        m_onDone(NothingAnswers);
}

void SelfCheck::probePlan()
{
    if (m_plan.name.isEmpty()) {
        // The empty query is then the first contact.
        probeEmpty();
        return;
    }
    const QByteArray request = m_plan.name.bytes();
    runProbe(request, [this, request](const ProbeConnection &probe) {
        if (probe.end() == End::ConnectFailed) {
            connectFailed(probe);
            return;
        }
        const QString asked = QStringLiteral("plan: ") + quoted(request) + QStringLiteral(" (")
            + m_plan.nameOrigin + QStringLiteral(") ");
        m_planAnswer = probe.received();
        judgeAnswer(asked, probe);
        probeVerbose();
    });
}

void SelfCheck::probeVerbose()
{
    const QByteArray request = "/W " + m_plan.name.bytes();
    runProbe(request, [this, request](const ProbeConnection &probe) {
        const QString asked = QStringLiteral("/W: ") + quoted(request) + u' ';
        m_verboseAnswer = probe.received();
        if (!answeredAndClosed(probe))
            row(Verdict::Fail, asked + whatWentWrong(probe, m_plan.timeOutMs));
        else if (m_planAnswer && probe.received() == *m_planAnswer)
            row(Verdict::Pass,
                asked + QStringLiteral("got the same answer as ") + quoted(m_plan.name.bytes()));
        else
            row(Verdict::Fail,
                asked + QStringLiteral("got another answer than ") + quoted(m_plan.name.bytes())
                    + QStringLiteral(": ") + bytesText(probe.received().size()) + u' '
                    + firstLine(probe.received()) + QStringLiteral(" against ")
                    + bytesText(m_planAnswer->size()) + u' ' + firstLine(*m_planAnswer));
        probeEmpty();
    });
}

void SelfCheck::probeEmpty()
{
    runProbe(QByteArray(), [this](const ProbeConnection &probe) {
        if (m_plan.name.isEmpty() && probe.end() == End::ConnectFailed) {
            connectFailed(probe);
            return;
        }
        if (m_plan.name.isEmpty()) {
            const QString why = QStringLiteral("no known name could be tried (") + m_plan.nameOrigin
                + QStringLiteral("); give one as NAME@host");
            row(Verdict::Warn, QStringLiteral("plan: ") + why);
            row(Verdict::Warn, QStringLiteral("/W: not tried: ") + why);
        }
        m_emptyAnswer = probe.received();
        const QString asked = QStringLiteral("empty query: ");
        judgeAnswer(asked, probe);
        probeUnknown();
    });
}

void SelfCheck::probeUnknown()
{
    // A name nobody has: letters, digits and dashes, new at each check.
    const QByteArray request
        = "no-such-user-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    runProbe(request, [this, request](const ProbeConnection &probe) {
        const QString asked = QStringLiteral("unknown name: ") + quoted(request) + u' ';
        m_unknownAnswer = probe.received();
        judgeAnswer(asked, probe);
        judgeLineEnds();
    });
}

void SelfCheck::judgeLineEnds()
{
    struct Answer
    {
        QByteArray request;
        QByteArray bytes;
    };
    QList<Answer> answers;
    if (m_planAnswer)
        answers.append({m_plan.name.bytes(), *m_planAnswer});
    if (!m_plan.name.isEmpty())
        answers.append({"/W " + m_plan.name.bytes(), m_verboseAnswer});
    if (m_emptyAnswer)
        answers.append({QByteArray(), *m_emptyAnswer});
    answers.append({QByteArray("an unknown name"), m_unknownAnswer});
    qsizetype lines = 0;
    qsizetype bare = 0;
    QString firstBare;
    for (const Answer &answer : std::as_const(answers)) {
        for (qsizetype i = 0; i < answer.bytes.size(); ++i) {
            if (answer.bytes[i] != '\n')
                continue;
            ++lines;
            if (i > 0 && answer.bytes[i - 1] == '\r')
                continue;
            ++bare;
            if (firstBare.isEmpty())
                firstBare = QStringLiteral("first in the answer to ") + quoted(answer.request)
                    + QStringLiteral(", line ")
                    + QString::number(answer.bytes.left(i).count('\n') + 1);
        }
    }
    if (bare > 0)
        row(Verdict::Fail,
            QStringLiteral("line ends: ") + QString::number(bare) + QStringLiteral(" of ")
                + QString::number(lines)
                + QStringLiteral(" reply lines end in a bare LF instead of CR LF (") + firstBare
                + u')');
    else if (lines == 0)
        row(Verdict::Warn, QStringLiteral("line ends: no answer held a line end at all"));
    else
        row(Verdict::Pass,
            QStringLiteral("line ends: all ") + QString::number(lines)
                + QStringLiteral(" reply lines end in CR LF"));
    fillTable();
}

void SelfCheck::fillTable()
{
    m_silent.clear();
    m_silentConnected = 0;
    for (int i = 0; i < SilentClients; ++i) {
        auto *silent = new ProbeConnection(target().address, target().port, this);
        m_silent.append(silent);
        // Silent for as long as the sixth may take, and a little more.
        silent->start(std::nullopt, m_plan.timeOutMs + SettleMs + SixthWaitMs + 1000, [this] {
            if (++m_silentConnected == SilentClients)
                QTimer::singleShot(SettleMs, this, [this] { probeSixth(); });
        });
    }
}

void SelfCheck::probeSixth()
{
    for (qsizetype i = 0; i < m_silent.size(); ++i) {
        const ProbeConnection *silent = m_silent[i];
        if (silent && silent->end() == End::ConnectFailed) {
            row(Verdict::Fail,
                QStringLiteral("six clients: silent client ") + QString::number(i + 1)
                    + QStringLiteral(" could not connect: ") + silent->failure().toDisplayString());
            endSilentClients();
            probeFamilies(0);
            return;
        }
    }
    runProbe(
        knownRequest(), [this](const ProbeConnection &sixth) { judgeSixth(sixth); }, SixthWaitMs);
}

int SelfCheck::endSilentClients()
{
    int ended = 0;
    for (const QPointer<ProbeConnection> &silent : std::as_const(m_silent)) {
        if (!silent)
            continue;
        if (silent->end() == End::Closed || silent->end() == End::Reset)
            ++ended;
        silent->abort();
        silent->deleteLater();
    }
    m_silent.clear();
    return ended;
}

void SelfCheck::judgeSixth(const ProbeConnection &sixth)
{
    const int ended = endSilentClients();
    const QString asked = QStringLiteral("six clients: with five silent clients connected, ")
        + quoted(knownRequest()) + u' ';
    const QString endedText = ended == 0 ? QString()
                                         : QStringLiteral("; the server ended ")
            + QString::number(ended) + QStringLiteral(" of the silent clients");
    const std::optional<QByteArray> &before = m_plan.name.isEmpty() ? m_emptyAnswer : m_planAnswer;
    if (!answeredAndClosed(sixth)) {
        row(Verdict::Fail,
            asked + whatWentWrong(sixth, m_plan.timeOutMs + SixthWaitMs) + endedText);
    } else if (before && sixth.received() != *before && sixth.received().count('\n') <= 1) {
        row(Verdict::Warn,
            asked + QStringLiteral("got a busy line ") + firstLine(sixth.received())
                + QStringLiteral(": a fixed table that silent clients can fill"));
    } else {
        row(Verdict::Pass, asked + answeredText(sixth) + endedText);
    }
    probeFamilies(0);
}

void SelfCheck::probeFamilies(qsizetype next)
{
    // Targets before the current one failed to connect; the current one has
    // answered; the rest are asked once each.
    while (next < m_plan.targets.size() && next <= m_current)
        ++next;
    if (next >= m_plan.targets.size()) {
        judgeFamilies();
        return;
    }
    const SelfCheckTarget other = m_plan.targets[next];
    auto *probe = new ProbeConnection(other.address, other.port, this);
    probe->start(knownRequest(), m_plan.timeOutMs, {}, [this, probe, next] {
        probe->deleteLater();
        const QString asked = familyName(m_plan.targets[next]) + QStringLiteral(": ")
            + quoted(knownRequest()) + u' ';
        if (answeredAndClosed(*probe))
            m_answered[size_t(next)] = true;
        else
            m_familyFailures.append(asked + whatWentWrong(*probe, m_plan.timeOutMs));
        probeFamilies(next + 1);
    });
}

void SelfCheck::judgeFamilies()
{
    QStringList answering;
    for (qsizetype i = 0; i < m_plan.targets.size(); ++i) {
        if (m_answered[size_t(i)])
            answering.append(familyName(m_plan.targets[i]));
    }
    if (m_plan.targets.size() == 1) {
        row(Verdict::Pass,
            QStringLiteral("address families: ") + answering.join(QString())
                + QStringLiteral(" answers; it is the only address tried"));
    } else if (m_familyFailures.isEmpty()) {
        row(Verdict::Pass,
            QStringLiteral("address families: ") + answering.join(QStringLiteral(" and "))
                + QStringLiteral(" answer"));
    } else {
        for (const QString &failure : std::as_const(m_familyFailures))
            row(m_plan.otherFamiliesOptional ? Verdict::Warn : Verdict::Fail,
                QStringLiteral("address families: ") + failure
                    + (m_plan.otherFamiliesOptional
                            ? QStringLiteral(" (the server may listen on one family only)")
                            : QString()));
    }
    finish();
}

void SelfCheck::finish()
{
    const QString name
        = m_plan.name.isEmpty() ? QStringLiteral("NAME") : m_plan.name.toDisplayString();
    row(Verdict::Note,
        QStringLiteral("reachability from the internet cannot be proven from this "
                       "machine: ask someone on another network to run \"finger ")
            + name + u'@' + m_plan.publicHost + QStringLiteral("\"")
            + (target().port == 79 ? QString()
                                   : QStringLiteral(" (which asks port 79; this server is on port ")
                        + QString::number(target().port) + u')'));
    m_running = false;
    if (m_onDone)
        m_onDone(m_failed ? ProbeFailed : Passed);
}
