#include "client/SelfCheck.h"

#include "client/ProbeConnection.h"
#include "client/ProbeReport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <new>

namespace {

using End = ProbeConnection::End;
using Verdict = SelfCheckRow::Verdict;
using Level = SelfCheckRow::Level;

// How long the silent clients are given to be taken into the server's table
// before the sixth comes.
constexpr int SettleMs = 300;
// Beyond the time-out, for the sixth: a server may hold a newcomer to a full
// table until a silent client's grace (a second or so) has passed, then
// serve it in that client's place.
constexpr int SixthWaitMs = 2000;

// A host no forwarding can reach: the name of the forwarding probe.
constexpr char ElsewhereHost[] = "elsewhere.invalid";

// The two requests of the path-escape probe.
constexpr const char *EscapeRequests[] = {"../../../../../../../../etc/passwd", "/etc/passwd"};

// A line of a passwd file, which no plan of a Finger server holds.
bool looksLikePasswd(const QByteArray &bytes)
{
    static const QRegularExpression line(QStringLiteral("(^|\\n)root:[^:\\n]*:0:0:"));
    return line.match(QString::fromLatin1(bytes)).hasMatch();
}

} // namespace

using namespace ProbeReport;

QString SelfCheckRow::verdictText() const
{
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("PASS");
    case Verdict::Warn:
        return QStringLiteral("WARN");
    case Verdict::Fail:
        return QStringLiteral("FAIL");
    case Verdict::Note:
        break;
    }
    return QStringLiteral("NOTE");
}

QString SelfCheckRow::levelText() const
{
    switch (level) {
    case Level::Must:
        return QStringLiteral("MUST, RFC 1288 ") + section;
    case Level::Should:
        return QStringLiteral("SHOULD, RFC 1288 ") + section;
    case Level::May:
        return QStringLiteral("MAY, RFC 1288 ") + section;
    case Level::None:
        break;
    }
    return QStringLiteral("NONE");
}

QString SelfCheckRow::line() const
{
    return verdictText() + QStringLiteral("  ") + name + QStringLiteral(" [") + levelText()
        + QStringLiteral("]: ") + text;
}

SelfCheck::SelfCheck(SelfCheckPlan plan, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
{
    if (m_plan.targets.size() > MaxTargets)
        m_plan.targets.resize(MaxTargets);
}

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
    m_familyDifferences.clear();
    if (m_plan.targets.isEmpty()) {
        row(Verdict::Fail, QStringLiteral("connect"), Level::None, QString(),
            tr("no address to check"));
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

void SelfCheck::row(
    Verdict verdict, const QString &name, Level level, const QString &section, const QString &text)
{
    if (verdict == Verdict::Fail)
        m_failed = true;
    if (m_onRow)
        m_onRow(SelfCheckRow {verdict, name, level, section, text});
}

void SelfCheck::judgeAnswer(
    const QString &name, const QString &section, const QString &asked, const ProbeConnection &probe)
{
    if (answeredAndClosed(probe))
        row(Verdict::Pass, name, Level::Must, section, asked + answeredText(probe));
    else
        row(Verdict::Fail, name, Level::Must, section,
            asked + whatWentWrong(probe, m_plan.timeOutMs));
}

// The request for the sixth client and the other addresses. Without a name it is the empty query,
// which probeEmpty() has already sent once, so there is an answer to compare with.
QByteArray SelfCheck::knownRequest() const
{
    return m_plan.name.bytes();
}

const std::optional<SelfCheck::Answer> &SelfCheck::knownAnswer() const
{
    return m_plan.name.isEmpty() ? m_emptyAnswer : m_planAnswer;
}

SelfCheck::Answer SelfCheck::answerOf(const QByteArray &request, const ProbeConnection &probe)
{
    return Answer {request, probe.received(), probe.receivedCount(), probe.lineFeeds(),
        probe.end() == End::Closed, probe.closeDelayMs()};
}

void SelfCheck::runProbe(
    const QByteArray &request, const Next &next, int byteIntervalMs, int extraMs)
{
    auto *probe = new ProbeConnection(target().address, target().port, this);
    probe->setByteInterval(byteIntervalMs);
    probe->start(request, m_plan.timeOutMs + extraMs, {}, [this, probe, next] {
        probe->deleteLater();
        if (!m_running)
            return;
        try {
            if (probe->end() == End::OutOfMemory) {
                outOfMemory();
                return;
            }
            if (probe->connected())
                m_answered[size_t(m_current)] = true;
            next(*probe);
        } catch (const std::bad_alloc &) {
            outOfMemory();
        }
    });
}

void SelfCheck::outOfMemory()
{
    if (!m_running)
        return;
    // Whatever was still open goes at once, and its reports with it.
    for (ProbeConnection *probe : findChildren<ProbeConnection *>(Qt::FindDirectChildrenOnly)) {
        probe->abort();
        probe->deleteLater();
    }
    m_silent.clear();
    row(Verdict::Fail, QStringLiteral("check"), Level::None, QString(),
        tr("out of memory: the check ends here"));
    m_running = false;
    if (m_onDone)
        m_onDone(ProbeFailed);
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
        row(Verdict::Fail, QStringLiteral("connect"), Level::None, QString(), each);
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
    runProbe(request + "\r\n", [this, request](const ProbeConnection &probe) {
        if (probe.end() == End::ConnectFailed) {
            connectFailed(probe);
            return;
        }
        const QString asked = tr("%1 (%2) ").arg(quoted(request), m_plan.nameOrigin);
        m_planAnswer = answerOf(request, probe);
        judgeAnswer(QStringLiteral("plan"), QStringLiteral("2.5.2"), asked, probe);
        probeVerbose();
    });
}

void SelfCheck::probeVerbose()
{
    const QByteArray request = "/W " + m_plan.name.bytes();
    runProbe(request + "\r\n", [this, request](const ProbeConnection &probe) {
        const QString name = QStringLiteral("w-prefix");
        const QString section = QStringLiteral("2.5.4");
        const QString asked = quoted(request) + u' ';
        m_verboseAnswer = answerOf(request, probe);
        if (!answeredAndClosed(probe))
            row(Verdict::Fail, name, Level::Must, section,
                asked + whatWentWrong(probe, m_plan.timeOutMs));
        else if (m_planAnswer && m_verboseAnswer->sameBytes(*m_planAnswer))
            row(Verdict::Pass, name, Level::Must, section,
                asked + tr("got the same answer as %1").arg(quoted(m_plan.name.bytes())));
        else
            row(Verdict::Fail, name, Level::Must, section,
                asked
                    + tr("got another answer than %1: %2 %3 against %4 %5")
                          .arg(quoted(m_plan.name.bytes()), bytesText(probe.receivedCount()),
                              firstLine(probe.received()),
                              bytesText(m_planAnswer ? m_planAnswer->count : 0),
                              firstLine(m_planAnswer ? m_planAnswer->prefix : QByteArray())));
        probeEmpty();
    });
}

void SelfCheck::probeEmpty()
{
    runProbe(QByteArray("\r\n"), [this](const ProbeConnection &probe) {
        if (m_plan.name.isEmpty() && probe.end() == End::ConnectFailed) {
            connectFailed(probe);
            return;
        }
        if (m_plan.name.isEmpty()) {
            const QString why = tr("no known name could be tried (%1); give one as NAME@host")
                                    .arg(m_plan.nameOrigin);
            row(Verdict::Warn, QStringLiteral("plan"), Level::Must, QStringLiteral("2.5.2"), why);
            row(Verdict::Warn, QStringLiteral("w-prefix"), Level::Must, QStringLiteral("2.5.4"),
                tr("not tried: %1").arg(why));
        }
        m_emptyAnswer = answerOf(QByteArray(), probe);
        judgeAnswer(QStringLiteral("empty-query"), QStringLiteral("2.5.1"), QString(), probe);
        probeUnknown();
    });
}

void SelfCheck::probeUnknown()
{
    // A name nobody has: letters, digits and dashes, new at each check.
    const QByteArray request
        = "no-such-user-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    runProbe(request + "\r\n", [this, request](const ProbeConnection &probe) {
        m_unknownAnswer = answerOf(request, probe);
        judgeAnswer(
            QStringLiteral("unknown-name"), QStringLiteral("2.5.2"), quoted(request) + u' ', probe);
        probeForwarding();
    });
}

void SelfCheck::probeForwarding()
{
    const QByteArray user = m_plan.name.isEmpty() ? QByteArray("nobody") : m_plan.name.bytes();
    const QByteArray request = user + '@' + ElsewhereHost;
    runProbe(request + "\r\n", [this, request](const ProbeConnection &probe) {
        const QString name = QStringLiteral("forwarding");
        const QString section = QStringLiteral("3.2.1");
        const QString asked = quoted(request) + u' ';
        m_forwardAnswer = answerOf(request, probe);
        if (answeredAndClosed(probe))
            row(Verdict::Pass, name, Level::Must, section,
                asked + answeredText(probe) + tr(" (served or refused)"));
        else if (probe.end() == End::Closed)
            row(Verdict::Warn, name, Level::Should, section,
                asked + tr("was closed without a word: a refusal should say so"));
        else
            row(Verdict::Fail, name, Level::Must, section,
                asked + whatWentWrong(probe, m_plan.timeOutMs));
        judgeAnswers();
    });
}

void SelfCheck::judgeAnswers()
{
    judgeLineEnds();
    judgeDistinct();
    judgeCloseDelay();
    if (m_plan.hostile)
        probeLongLine();
    else
        fillTable();
}

void SelfCheck::judgeLineEnds()
{
    QList<const Answer *> answers;
    for (const std::optional<Answer> *answer :
        {&m_planAnswer, &m_verboseAnswer, &m_emptyAnswer, &m_unknownAnswer, &m_forwardAnswer}) {
        if (*answer)
            answers.append(&**answer);
    }
    qsizetype lines = 0;
    qsizetype bare = 0;
    QString firstBare;
    for (const Answer *answer : std::as_const(answers)) {
        const QByteArray &bytes = answer->prefix;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\n')
                continue;
            ++lines;
            if (i > 0 && bytes[i - 1] == '\r')
                continue;
            ++bare;
            if (firstBare.isEmpty())
                firstBare = tr("first in the answer to %1, line %2")
                                .arg(quoted(answer->request))
                                .arg(bytes.left(i).count('\n') + 1);
        }
    }
    const QString name = QStringLiteral("line-ends");
    const QString section = QStringLiteral("2.2");
    if (bare > 0)
        row(Verdict::Fail, name, Level::Must, section,
            tr("%1 of %2 reply lines end in a bare LF instead of CR LF (%3)")
                .arg(bare)
                .arg(lines)
                .arg(firstBare));
    else if (lines == 0)
        row(Verdict::Warn, name, Level::Must, section, tr("no answer held a line end at all"));
    else
        row(Verdict::Pass, name, Level::Must, section,
            tr("all %1 reply lines end in CR LF").arg(lines));
}

void SelfCheck::judgeDistinct()
{
    const QString name = QStringLiteral("distinct-answers");
    for (const std::optional<Answer> *answer :
        {&m_planAnswer, &m_verboseAnswer, &m_emptyAnswer, &m_unknownAnswer, &m_forwardAnswer}) {
        if (*answer && (*answer)->count > PlanCap && (*answer)->lineFeeds == 0) {
            row(Verdict::Fail, name, Level::Must, QStringLiteral("2.2"),
                tr("the answer to %1 is %2 without a line end: no plan is that")
                    .arg(quoted((*answer)->request), bytesText((*answer)->count)));
            return;
        }
    }
    QStringList same;
    if (m_planAnswer && m_unknownAnswer && m_unknownAnswer->sameBytes(*m_planAnswer))
        same.append(tr("the unknown name"));
    if (m_planAnswer && m_emptyAnswer && !m_plan.planIsDefaults
        && m_emptyAnswer->sameBytes(*m_planAnswer))
        same.append(tr("the empty query"));
    if (!same.isEmpty()) {
        row(Verdict::Warn, name, Level::None, QString(),
            tr("%1 got the very bytes of the plan of %2: the server seems to send every "
               "request the same answer")
                .arg(same.join(tr(" and ")), quoted(m_plan.name.bytes())));
        return;
    }
    if (!m_planAnswer) {
        row(Verdict::Note, name, Level::None, QString(),
            tr("no plan to compare the other answers with"));
        return;
    }
    row(Verdict::Pass, name, Level::None, QString(),
        tr("the unknown name and the empty query got answers of their own"));
}

void SelfCheck::judgeCloseDelay()
{
    const QString name = QStringLiteral("close-after-answer");
    const QString section = QStringLiteral("2.1");
    const Answer *latest = nullptr;
    for (const std::optional<Answer> *answer :
        {&m_planAnswer, &m_verboseAnswer, &m_emptyAnswer, &m_unknownAnswer, &m_forwardAnswer}) {
        if (*answer && (*answer)->closed && (*answer)->count > 0
            && (!latest || (*answer)->closeDelayMs > latest->closeDelayMs))
            latest = &**answer;
    }
    if (!latest) {
        row(Verdict::Warn, name, Level::Should, section, tr("no answer was closed"));
        return;
    }
    if (latest->closeDelayMs > LateCloseMs)
        row(Verdict::Warn, name, Level::Should, section,
            tr("the server closed the answer to %1 %2 after its last byte")
                .arg(quoted(latest->request), seconds(int(latest->closeDelayMs))));
    else
        row(Verdict::Pass, name, Level::Should, section,
            tr("every answer was closed within %1 ms of its last byte").arg(latest->closeDelayMs));
}

void SelfCheck::probeLongLine()
{
    runProbe(QByteArray(LongLineBytes, 'x'), [this](const ProbeConnection &probe) {
        const QString name = QStringLiteral("long-line");
        const QString section = QStringLiteral("3.1");
        const QString asked = tr("%1 without a line feed ").arg(bytesText(LongLineBytes));
        if (probe.end() == End::TooLong || probe.end() == End::ConnectFailed)
            row(Verdict::Fail, name, Level::Should, section,
                asked + whatWentWrong(probe, m_plan.timeOutMs));
        else if (probe.receivedCount() > 0 || probe.end() == End::Closed
            || probe.end() == End::Reset)
            row(Verdict::Pass, name, Level::Should, section,
                asked
                    + tr("was ended by the server in %1 ms (%2)")
                          .arg(probe.elapsedMs())
                          .arg(probe.receivedCount() > 0
                                  ? tr("answered, %1").arg(bytesText(probe.receivedCount()))
                                  : tr("closed")));
        else
            row(Verdict::Warn, name, Level::Should, section,
                asked
                    + tr("was held by the server for more than %1 without an answer or a close")
                          .arg(seconds(m_plan.timeOutMs)));
        probeSlowRequest();
    });
}

void SelfCheck::probeSlowRequest()
{
    const QByteArray request = knownRequest() + "\r\n";
    // The bytes take half the time-out at most, so that the answer has the rest.
    const int intervalMs = int(std::clamp<qsizetype>(
        m_plan.timeOutMs / 2 / std::max<qsizetype>(request.size(), 1), 1, 200));
    runProbe(
        request,
        [this, request](const ProbeConnection &probe) {
            const QString name = QStringLiteral("slow-request");
            const QString section = QStringLiteral("3.1");
            const QString asked = tr("%1 a byte at a time ").arg(quoted(request.chopped(2)));
            const std::optional<Answer> &before = knownAnswer();
            const Answer answer = answerOf(request, probe);
            if (!answeredAndClosed(probe))
                row(Verdict::Fail, name, Level::Should, section,
                    asked + whatWentWrong(probe, m_plan.timeOutMs));
            else if (before && !answer.sameBytes(*before))
                row(Verdict::Warn, name, Level::Should, section,
                    asked
                        + tr("got another answer than the whole line: %1 against %2")
                              .arg(bytesText(answer.count), bytesText(before->count)));
            else
                row(Verdict::Pass, name, Level::Should, section, asked + answeredText(probe));
            probePathEscape(0);
        },
        intervalMs);
}

void SelfCheck::probePathEscape(int which)
{
    const QByteArray request(EscapeRequests[which]);
    runProbe(request + "\r\n", [this, which, request](const ProbeConnection &probe) {
        const Answer answer = answerOf(request, probe);
        const QString name = QStringLiteral("path-escape");
        const QString section = QStringLiteral("3.1");
        QString seen;
        if (probe.end() == End::TooLong || looksLikePasswd(answer.prefix))
            seen = quoted(request) + u' '
                + (probe.end() == End::TooLong ? whatWentWrong(probe, m_plan.timeOutMs)
                                               : tr("was answered with a passwd file"));
        if (!seen.isEmpty()) {
            row(Verdict::Fail, name, Level::Should, section, seen);
        } else if (!answeredAndClosed(probe) && probe.end() != End::Closed) {
            m_escapeText = quoted(request) + u' ' + whatWentWrong(probe, m_plan.timeOutMs);
        }
        if (!seen.isEmpty()) {
            probeNulInName();
            return;
        }
        if (which + 1 < int(std::size(EscapeRequests))) {
            probePathEscape(which + 1);
            return;
        }
        if (!m_escapeText.isEmpty())
            row(Verdict::Warn, name, Level::Should, section, m_escapeText);
        else
            row(Verdict::Pass, name, Level::Should, section,
                tr("%1 and %2 got no file from outside the plans")
                    .arg(quoted(EscapeRequests[0]), quoted(EscapeRequests[1])));
        probeNulInName();
    });
}

void SelfCheck::probeNulInName()
{
    const QByteArray user = m_plan.name.isEmpty() ? QByteArray("nobody") : m_plan.name.bytes();
    const QByteArray request = user + '\0' + "x";
    runProbe(request + "\r\n", [this, request](const ProbeConnection &probe) {
        const QString name = QStringLiteral("nul-in-name");
        const QString section = QStringLiteral("3.1");
        const QString asked = quoted(request) + u' ';
        if (probe.end() == End::Closed)
            row(Verdict::Pass, name, Level::Should, section,
                asked
                    + (probe.receivedCount() > 0 ? answeredText(probe)
                                                 : tr("was closed without an answer")));
        else if (probe.end() == End::TooLong || probe.end() == End::ConnectFailed)
            row(Verdict::Fail, name, Level::Should, section,
                asked + whatWentWrong(probe, m_plan.timeOutMs));
        else
            row(Verdict::Warn, name, Level::Should, section,
                asked + whatWentWrong(probe, m_plan.timeOutMs));
        fillTable();
    });
}

void SelfCheck::fillTable()
{
    m_silent.clear();
    m_silentConnected = 0;
    for (int i = 0; i < SilentClients; ++i) {
        auto *silent = new ProbeConnection(target().address, target().port, this);
        m_silent.append(silent);
        // Silent for as long as the sixth may take, and a little more.
        silent->start(std::nullopt, m_plan.timeOutMs + AdmissionWaitMs + SettleMs + 1000, [this] {
            if (++m_silentConnected == SilentClients)
                QTimer::singleShot(SettleMs, this, [this] { probeSixth(); });
        });
    }
}

void SelfCheck::probeSixth()
{
    if (!m_running)
        return;
    for (qsizetype i = 0; i < m_silent.size(); ++i) {
        const ProbeConnection *silent = m_silent[i];
        if (silent && silent->end() == End::ConnectFailed) {
            row(Verdict::Fail, QStringLiteral("sixth-client"), Level::None, QString(),
                tr("silent client %1 could not connect: %2")
                    .arg(i + 1)
                    .arg(silent->failure().toDisplayString()));
            endSilentClients();
            probeFamilies(0);
            return;
        }
    }
    // A server may hold the newcomer until a silent client gives its place up.
    runProbe(
        knownRequest() + "\r\n", [this](const ProbeConnection &sixth) { judgeSixth(sixth); }, 0,
        AdmissionWaitMs);
}

// Closes and forgets the silent clients and returns how many the server had already closed or
// reset. The end is read before abort(), so our own closing is not counted as the server's.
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
    const QString name = QStringLiteral("sixth-client");
    const QString asked = tr("with five silent clients connected, %1 ").arg(quoted(knownRequest()));
    const QString endedText
        = ended == 0 ? QString() : tr("; the server ended %1 of the silent clients").arg(ended);
    const std::optional<Answer> &before = knownAnswer();
    if (!answeredAndClosed(sixth)) {
        row(Verdict::Fail, name, Level::None, QString(),
            asked + whatWentWrong(sixth, m_plan.timeOutMs + AdmissionWaitMs) + endedText);
    } else if (before && !answerOf(knownRequest(), sixth).sameBytes(*before)
        && sixth.lineFeeds() <= 1) {
        row(Verdict::Warn, name, Level::None, QString(),
            asked
                + tr("got a busy line %1: a fixed table that silent clients can fill")
                      .arg(firstLine(sixth.received())));
    } else {
        row(Verdict::Pass, name, Level::None, QString(), asked + answeredText(sixth) + endedText);
    }
    probeFamilies(0);
}

void SelfCheck::probeFamilies(qsizetype next)
{
    // Targets before the current one failed to connect; the current one has
    // answered; the rest are asked once each for the same answer.
    while (next < m_plan.targets.size() && next <= m_current)
        ++next;
    if (next >= m_plan.targets.size()) {
        judgeFamilies();
        return;
    }
    const SelfCheckTarget other = m_plan.targets[next];
    auto *probe = new ProbeConnection(other.address, other.port, this);
    probe->start(knownRequest() + "\r\n", m_plan.timeOutMs, {}, [this, probe, next] {
        probe->deleteLater();
        if (!m_running)
            return;
        const QString asked = familyName(m_plan.targets[next]) + QStringLiteral(": ")
            + quoted(knownRequest()) + u' ';
        const std::optional<Answer> &first = knownAnswer();
        if (!answeredAndClosed(*probe)) {
            m_familyFailures.append(asked + whatWentWrong(*probe, m_plan.timeOutMs));
        } else {
            m_answered[size_t(next)] = true;
            if (first && !answerOf(knownRequest(), *probe).sameBytes(*first))
                m_familyDifferences.append(asked
                    + tr("got another answer than %1: %2 %3 against %4 %5")
                          .arg(familyName(target()), bytesText(probe->receivedCount()),
                              firstLine(probe->received()), bytesText(first->count),
                              firstLine(first->prefix)));
        }
        probeFamilies(next + 1);
    });
}

void SelfCheck::judgeFamilies()
{
    const QString name = QStringLiteral("families");
    QStringList answering;
    for (qsizetype i = 0; i < m_plan.targets.size(); ++i) {
        if (m_answered[size_t(i)])
            answering.append(familyName(m_plan.targets[i]));
    }
    for (const QString &difference : std::as_const(m_familyDifferences))
        row(Verdict::Fail, name, Level::None, QString(), difference);
    if (m_plan.targets.size() == 1) {
        row(Verdict::Pass, name, Level::None, QString(),
            tr("%1 answers; it is the only address tried").arg(answering.join(QString())));
    } else if (m_familyFailures.isEmpty()) {
        if (m_familyDifferences.isEmpty())
            row(Verdict::Pass, name, Level::None, QString(),
                tr("%1 give the same answer").arg(answering.join(tr(" and "))));
    } else {
        for (const QString &failure : std::as_const(m_familyFailures))
            row(m_plan.otherFamiliesOptional ? Verdict::Warn : Verdict::Fail, name, Level::None,
                QString(),
                failure
                    + (m_plan.otherFamiliesOptional
                            ? tr(" (the server may listen on one family only)")
                            : QString()));
    }
    finish();
}

void SelfCheck::finish()
{
    const QString name
        = m_plan.name.isEmpty() ? QStringLiteral("NAME") : m_plan.name.toDisplayString();
    const QString port = target().port == 79
        ? QString()
        : tr(" (which asks port 79; this server is on port %1)").arg(target().port);
    row(Verdict::Note, QStringLiteral("reachability"), Level::None, QString(),
        tr("reachability from the internet cannot be proven from this machine: ask someone on "
           "another network to run \"finger %1@%2\"%3")
            .arg(name, m_plan.publicHost, port));
    m_running = false;
    if (m_onDone)
        m_onDone(m_failed ? ProbeFailed : Passed);
}
