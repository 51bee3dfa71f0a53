#include "core/CommandLine.h"

#include <cstring>
#include <span>

namespace {

// Whole seconds from 0 (no time-out) up to what a timer can count in milliseconds.
std::optional<int> parseSeconds(const QByteArray &text)
{
    bool ok = false;
    const int seconds = text.toInt(&ok);
    // 2147483 seconds are 2147483000 ms, which still fits a 32-bit signed int (at most
    // 2147483647); one second more would not. Empty or non-numeric text fails through ok.
    if (!ok || seconds < 0 || seconds > 2147483)
        return std::nullopt;
    return seconds;
}

// The options that only a query takes, spelt as separate arguments: after
// --query they are taken as options, not as the address (tolvane --query -6 ann@host).
bool isQueryOption(const QByteArray &argument)
{
    return argument == "--raw" || argument == "-4" || argument == "--ipv4" || argument == "-6"
        || argument == "--ipv6" || argument == "--timeout" || argument.startsWith("--timeout=")
        || argument == "--ignore" || argument.startsWith("--ignore=");
}

// Pairs a spelling with its mode; modeOf() and optionOf() search the tables of these in opposite
// directions.
struct ModeOption
{
    const char *option;
    CommandLine::Mode mode;
};

// The options that choose a mode and take nothing with them; the last one
// given counts.
constexpr ModeOption ModeOptions[] = {
    {"--serve", CommandLine::Mode::Serve},
    {"--init", CommandLine::Mode::Init},
    {"--self-check", CommandLine::Mode::SelfCheck},
    {"--settings-file", CommandLine::Mode::SettingsFile},
    {"--lint-plan", CommandLine::Mode::LintPlan},
    {"--watched", CommandLine::Mode::Watched},
    {"--changes", CommandLine::Mode::Changes},
};

// The options that take an address, as the next argument or after "=".
constexpr ModeOption AddressOptions[] = {
    {"--query", CommandLine::Mode::Query},
    {"--watch", CommandLine::Mode::Watch},
    {"--unwatch", CommandLine::Mode::Unwatch},
};

std::optional<CommandLine::Mode> modeOf(
    std::span<const ModeOption> options, QByteArrayView argument)
{
    for (const ModeOption &each : options) {
        // Compares the whole text, so "--serve=x" does not match "--serve" and ends in parse() as
        // an unknown option.
        if (argument == each.option)
            return each.mode;
    }
    return std::nullopt;
}

// The reverse of modeOf(), for error texts. It must be asked before the mode is overwritten with
// Error, which is in neither table and gives the empty string.
const char *optionOf(CommandLine::Mode mode)
{
    for (const ModeOption &each : AddressOptions) {
        if (each.mode == mode)
            return each.option;
    }
    for (const ModeOption &each : ModeOptions) {
        if (each.mode == mode)
            return each.option;
    }
    return "";
}

QString needsAddressText(CommandLine::Mode mode)
{
    return QString::fromLatin1(optionOf(mode))
        + QStringLiteral(" needs user@host or a finger:// address");
}

// The modes that run a query and so take its options.
bool takesQueryOptions(CommandLine::Mode mode, const QString &option)
{
    using Mode = CommandLine::Mode;
    if (mode == Mode::Query)
        return true;
    if (mode == Mode::Watch)
        return option != QLatin1String("--raw"); // it prints no reply
    // --timeout bounds each probe of a self-check.
    if (mode == Mode::SelfCheck)
        return option == QLatin1String("--timeout");
    // --changes both fetches and prints, so it takes all the query options; the modes not named in
    // this function take none.
    return mode == Mode::Changes;
}

// After the arguments are read: the address of a --query (--watch, --unwatch)
// given after its options, and the arguments that do not go with the mode chosen.
void checkModeArguments(CommandLine &line, bool addressAfterOptions, const QString &queryOption,
    const QString &lintOption)
{
    using Mode = CommandLine::Mode;
    if (!lintOption.isEmpty() && line.mode != Mode::LintPlan) {
        line.mode = Mode::Error;
        line.error = lintOption + QStringLiteral(" goes with --lint-plan");
        return;
    }
    const bool takesAddress
        = line.mode == Mode::Query || line.mode == Mode::Watch || line.mode == Mode::Unwatch;
    if (takesAddress && addressAfterOptions) {
        if (line.positional.isEmpty()) {
            line.error = needsAddressText(line.mode);
            line.mode = Mode::Error;
            return;
        }
        line.query = line.positional.takeFirst();
    }
    if (line.mode == Mode::SelfCheck && line.positional.size() > 1) {
        line.mode = Mode::Error;
        line.error = QStringLiteral("--self-check takes one address; unexpected ")
            + QString::fromLocal8Bit(line.positional[1]);
        return;
    }
    if (line.mode == Mode::SelfCheck && !line.positional.isEmpty())
        line.checkAddress = line.positional.takeFirst();
    if (line.mode == Mode::LintPlan && line.positional.isEmpty()) {
        line.mode = Mode::Error;
        line.error = QStringLiteral("--lint-plan needs one or more plan files");
        return;
    }
    if (!queryOption.isEmpty() && !takesQueryOptions(line.mode, queryOption)) {
        line.mode = Mode::Error;
        line.error = queryOption
            + (queryOption == QLatin1String("--raw")
                    ? QStringLiteral(" goes with --query or --changes")
                    : QStringLiteral(" goes with --query, --watch or --changes"));
    } else if (!takesAddress && line.mode != Mode::Window && line.mode != Mode::LintPlan
        && !line.positional.isEmpty()) {
        const char *option = optionOf(line.mode);
        line.mode = Mode::Error;
        line.error = QString::fromLatin1(option) + QStringLiteral(" takes no address; unexpected ")
            + QString::fromLocal8Bit(line.positional.front());
    } else if (takesAddress && !line.positional.isEmpty()) {
        const char *option = optionOf(line.mode);
        line.mode = Mode::Error;
        line.error = QString::fromLatin1(option) + QStringLiteral(" takes one address; unexpected ")
            + QString::fromLocal8Bit(line.positional.front());
    }
}

} // namespace

CommandLine CommandLine::parse(const QList<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    QString queryOption; // the last option that only a query takes
    QString lintOption; // the last option that only --lint-plan takes
    bool addressAfterOptions = false; // --query was followed by options: the address comes later
    QString checkOption; // the last option that only a self-check takes
    bool formatOption = false; // --format, which a self-check and a lint take
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (optionsEnded) {
            line.positional.append(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            line.mode = Mode::Help;
            return line;
        }
        if (argument == "--version") {
            line.mode = Mode::Version;
            return line;
        }
        if (const std::optional<Mode> mode = modeOf(ModeOptions, argument)) {
            line.mode = *mode;
            continue;
        }
        const qsizetype equals = argument.indexOf('=');
        if (const std::optional<Mode> mode
            = modeOf(AddressOptions, equals < 0 ? argument : argument.first(equals))) {
            const bool joined = equals >= 0;
            if (!joined && i + 1 >= arguments.size()) {
                line.mode = Mode::Error;
                line.error = needsAddressText(*mode);
                return line;
            }
            line.mode = *mode;
            if (joined)
                line.query = argument.sliced(equals + 1);
            else if (isQueryOption(arguments[i + 1]))
                addressAfterOptions = true;
            else
                line.query = arguments[++i];
            continue;
        }
        if (argument == "--timeout" || argument.startsWith("--timeout=")) {
            const bool joined = argument.startsWith("--timeout=");
            const std::optional<int> seconds = joined ? parseSeconds(argument.sliced(10))
                : i + 1 < arguments.size()            ? parseSeconds(arguments[++i])
                                                      : std::nullopt;
            if (!seconds) {
                line.mode = Mode::Error;
                line.error = QStringLiteral("--timeout needs a number of seconds (0: none)");
                return line;
            }
            line.timeoutSeconds = seconds;
            queryOption = QStringLiteral("--timeout");
            continue;
        }
        if (argument == "--hostile") {
            line.hostile = true;
            checkOption = QStringLiteral("--hostile");
            continue;
        }
        if (argument == "--fix") {
            line.lintFix = true;
            lintOption = QStringLiteral("--fix");
            continue;
        }
        if (argument == "--format" || argument.startsWith("--format=")) {
            const bool joined = argument.startsWith("--format=");
            const QByteArray format = joined ? argument.sliced(9)
                : i + 1 < arguments.size()   ? arguments[++i]
                                             : QByteArray();
            if (format != "json" && format != "text") {
                line.mode = Mode::Error;
                line.error = QStringLiteral("--format takes text or json");
                return line;
            }
            line.json = format == "json";
            formatOption = true;
            continue;
        }
        if (argument == "--ignore" || argument.startsWith("--ignore=")) {
            const bool joined = argument.startsWith("--ignore=");
            if (!joined && i + 1 >= arguments.size()) {
                line.mode = Mode::Error;
                line.error = QStringLiteral("--ignore needs a regular expression");
                return line;
            }
            line.ignore.append(
                QString::fromLocal8Bit(joined ? argument.sliced(9) : arguments[++i]));
            continue;
        }
        if (argument.startsWith("--export-watched") || argument.startsWith("--import-watched")) {
            const bool exporting = argument.startsWith("--export-watched");
            const qsizetype name = qsizetype(std::strlen("--export-watched"));
            if (argument.size() > name && argument[name] != '=') {
                line.mode = Mode::Error;
                line.error = QStringLiteral("unknown option ") + QString::fromLocal8Bit(argument);
                return line;
            }
            const bool joined = argument.size() > name;
            if ((joined && argument.size() == name + 1) || (!joined && i + 1 >= arguments.size())) {
                line.mode = Mode::Error;
                line.error = QString::fromLatin1(argument.first(name))
                    + QStringLiteral(" needs a file (.opml for OPML)");
                return line;
            }
            line.mode = exporting ? Mode::ExportWatched : Mode::ImportWatched;
            line.exchangeFile
                = QString::fromLocal8Bit(joined ? argument.sliced(name + 1) : arguments[++i]);
            continue;
        }
        if (argument == "--notify") {
            line.notify = true;
            continue;
        }
        if (argument == "--raw") {
            line.raw = true;
            queryOption = QStringLiteral("--raw");
            continue;
        }
        if (argument == "-4" || argument == "--ipv4" || argument == "-6" || argument == "--ipv6") {
            line.family = argument.endsWith('4') ? QueryFamily::IPv4 : QueryFamily::IPv6;
            queryOption = QString::fromLatin1(argument);
            continue;
        }
        // A user name never starts with "--", so such an argument is a mistyped option.
        if (argument.startsWith("--")) {
            line.mode = Mode::Error;
            line.error = QStringLiteral("unknown option ") + QString::fromLocal8Bit(argument);
            return line;
        }
        line.positional.append(argument);
    }
    checkModeArguments(line, addressAfterOptions, queryOption, lintOption);
    if (line.mode == Mode::Error)
        return line;
    if (!checkOption.isEmpty() && line.mode != Mode::SelfCheck) {
        line.mode = Mode::Error;
        line.error = checkOption + QStringLiteral(" goes with --self-check");
    } else if (formatOption && line.mode != Mode::SelfCheck && line.mode != Mode::LintPlan) {
        line.mode = Mode::Error;
        line.error = QStringLiteral("--format goes with --self-check or --lint-plan");
    } else if (!line.ignore.isEmpty() && line.mode != Mode::Watch) {
        line.mode = Mode::Error;
        line.error = QStringLiteral("--ignore goes with --watch");
    } else if (line.notify && line.mode != Mode::Changes) {
        line.mode = Mode::Error;
        line.error = QStringLiteral("--notify goes with --changes");
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: tolvane [user@host | finger://host[:port]/user]\n"
        "       tolvane --query ADDRESS [--timeout SECONDS] [--raw] [-4 | -6]\n"
        "       tolvane --watch ADDRESS [--ignore REGEX]...\n"
        "       tolvane --unwatch ADDRESS | --watched\n"
        "       tolvane --changes [--timeout SECONDS] [--raw] [--notify]\n"
        "       tolvane --export-watched FILE | --import-watched FILE\n"
        "       tolvane --serve\n"
        "       tolvane --self-check [ADDRESS] [--timeout SECONDS] [--hostile]\n"
        "                            [--format=json]\n"
        "       tolvane --init | --settings-file\n"
        "       tolvane --lint-plan [--format=json] [--fix] FILE...\n"
        "\n"
        "A Finger client and server in one window. With user@host (or a finger://\n"
        "address) the query runs at once.\n"
        "\n"
        "  --query ADDRESS    run one query in the terminal, without the window: the\n"
        "                     reply goes to standard output, messages to standard error;\n"
        "                     exit status 0 when the server closed the connection,\n"
        "                     1 on a time-out or when the reply cannot be written,\n"
        "                     2 on any other failure (a reset connection too)\n"
        "  --timeout SECONDS  the time-out of --query, and of each fetch of --watch and\n"
        "                     --changes (0: none), or of each probe of --self-check\n"
        "                     (at least 1); default: the setting \"timeout\" of\n"
        "                     tolvane.ini, else 5\n"
        "  --raw              the reply's bytes unchanged even on a terminal (without\n"
        "                     it a terminal is shown control characters as ^M, ^[,\n"
        "                     \\x9B, bidirectional and invisible ones as <U+202E>, and\n"
        "                     a byte that is no UTF-8 character as \\xFF)\n"
        "  --ipv4, -4         connect over IPv4 only (the host's IPv4 addresses)\n"
        "  --ipv6, -6         connect over IPv6 only\n"
        "  --watch ADDRESS    add ADDRESS (any address --query takes) to the watch list\n"
        "                     and fetch its plan once, as the version later changes\n"
        "                     are shown against; status 0, also when it is watched\n"
        "                     already; 2 when it could not be fetched (it is watched\n"
        "                     all the same). ADDRESS may also be\n"
        "                     gopher://host[:port]/TYPE/selector\n"
        "  --ignore REGEX     with --watch: lines that match REGEX (Perl's syntax,\n"
        "                     anywhere in the line) never make a change by themselves;\n"
        "                     repeat it for more rules; given for a plan watched\n"
        "                     already, it replaces the plan's rules\n"
        "  --unwatch ADDRESS  take ADDRESS off the watch list; status 1 when it was not\n"
        "                     on it\n"
        "  --watched          list the watch list: address, last checked, last changed\n"
        "                     (local time), a * before a change not seen yet\n"
        "  --changes          fetch every watched plan now (a few hosts at a time, one\n"
        "                     plan at a time from each host), and print what changed\n"
        "                     since it was last seen as a unified diff that patch\n"
        "                     takes; those changes are then seen; status 2 when any\n"
        "                     fetch failed (the others are still checked). The watch\n"
        "                     list is $XDG_DATA_HOME/tolvane/watch.sqlite (normally\n"
        "                     ~/.local/share/tolvane/watch.sqlite)\n"
        "  --notify           with --changes: a desktop notification for each changed\n"
        "                     plan, as the window sends\n"
        "  --export-watched FILE\n"
        "                     write the watch list to FILE: one address a line, or\n"
        "                     OPML 2.0 (with the noise rules) when FILE ends in .opml\n"
        "  --import-watched FILE\n"
        "                     watch the plans of FILE (either kind); those watched\n"
        "                     already are left as they are; status 2 when a line or\n"
        "                     outline was skipped (it is named)\n"
        "  --serve            run the Finger server without the window, whatever the\n"
        "                     setting \"fingerserver\": plans and log in the server\n"
        "                     directory of tolvane.ini, its port \"serverport\" (default\n"
        "                     79) or the listening socket systemd hands over, messages\n"
        "                     to standard error; SIGINT or SIGTERM stop it (status\n"
        "                     0); status 1 when it cannot listen\n"
        "                     (with \"serverhomes=1\", logins' ~/.plan too: never as\n"
        "                     root, status 1)\n"
        "  --self-check [ADDRESS]\n"
        "                     check how a Finger server looks to its clients, one\n"
        "                     line per probe: its verdict (PASS, WARN, FAIL, NOTE),\n"
        "                     its name and its level (MUST, SHOULD or MAY with the\n"
        "                     section of RFC 1288, or NONE for Tolvane's advice):\n"
        "                     plan, line-ends, w-prefix, empty-query, unknown-name,\n"
        "                     forwarding (NAME@elsewhere is answered, never left\n"
        "                     silent), close-after-answer (within 1 s of the last\n"
        "                     byte), distinct-answers, sixth-client (beside five\n"
        "                     silent ones), families (the same answer on every\n"
        "                     address of the name). Each probe keeps 64 KB of an\n"
        "                     answer and ends after 4 MB. ADDRESS is [NAME@]HOST[:PORT]\n"
        "                     or a finger:// address (NAME: a user with a plan);\n"
        "                     without it, this user's own server: \"serverport\" on\n"
        "                     127.0.0.1 and ::1, a name from the server directory.\n"
        "                     --timeout bounds each probe. Exit status 0 when\n"
        "                     nothing failed, 1 when a probe failed, 2 when nothing\n"
        "                     answers\n"
        "  --hostile          with --self-check, also probe how the server treats\n"
        "                     abuse: long-line (2 KB without a line feed), slow-request\n"
        "                     (a byte at a time), path-escape (../ and an absolute\n"
        "                     path), nul-in-name\n"
        "  --format=json      with --self-check, print the results as a JSON list of\n"
        "                     {name, verdict, level, detail} and nothing else\n"
        "  --init             write a settings file with the defaults to\n"
        "                     $XDG_CONFIG_HOME/tolvane/tolvane.ini (normally\n"
        "                     ~/.config/tolvane/tolvane.ini), so that changes made in\n"
        "                     Setup are kept; an existing file is never replaced\n"
        "  --settings-file    print the path of the settings file in use; status 1\n"
        "                     when there is none\n"
        "  --lint-plan FILE...\n"
        "                     check plan files as a client would show them and as\n"
        "                     the server would send them: a line\n"
        "                     FILE:LINE:COLUMN: error|warning|note: text [TLVnnn]\n"
        "                     for each finding; status 0 when all are clean (nothing\n"
        "                     is printed), 1 with findings, 2 when a file cannot be\n"
        "                     read (or is larger than 4 MB)\n"
        "  --format=json      with --lint-plan: the findings as one JSON list of\n"
        "                     {file, line, column, severity, code, message}\n"
        "  --fix              with --lint-plan: make bare and mixed line ends CR LF\n"
        "                     (an atomic replace, mode and owner kept), say what was\n"
        "                     fixed and report what is left; status as for the rest\n"
        "  --help, -h         show this text\n"
        "  --version          show the version\n");
}

QList<QByteArray> CommandLine::argumentsOf(int argc, char **argv)
{
    QList<QByteArray> arguments;
    // Starts at 1 because argv[0] is the program's name. Each argument is copied as raw bytes,
    // with no decoding, so the list does not depend on argv afterwards and bytes outside the
    // locale's character set survive.
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}
