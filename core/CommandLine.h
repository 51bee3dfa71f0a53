#pragma once

#include "client/FingerQuery.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks for. Without an option the window starts, and
// exactly one further argument is the query it runs at once (other counts
// are ignored).
struct CommandLine
{
    enum class Mode {
        Window,
        Help,
        Version,
        Query, // --query: one query in the terminal, no window
        Serve, // --serve: the Finger server without a window
        Init, // --init: writes a settings file with the defaults
        SettingsFile, // --settings-file: names the settings file in use
        Watch, // --watch: adds an address to the watch list and fetches it once
        Unwatch, // --unwatch: takes an address off the watch list
        Watched, // --watched: lists the watch list
        Changes, // --changes: fetches every watched plan and prints what changed
        LintPlan, // --lint-plan: checks the plan files named as the positional arguments
        SelfCheck, // --self-check: how a Finger server looks to its clients
        ExportWatched, // --export-watched FILE: the watch list to a file
        ImportWatched, // --import-watched FILE: the plans of a file to the watch list
        Error,
    };

    Mode mode = Mode::Window;
    QList<QByteArray> positional; // the arguments that are not options, as bytes
    QString error; // for Error
    QByteArray query; // for Query, Watch, Unwatch: user@host or a finger:// address
    std::optional<int> timeoutSeconds; // --timeout, for Query, Watch, Changes, SelfCheck
    bool raw = false; // --raw, for Query, Changes: the bytes unchanged, even on a terminal
    // -4 or -6, for Query, Watch, Changes; the last one given counts
    QueryFamily family = QueryFamily::Any;
    QStringList ignore; // --ignore, for Watch: the plan's noise rules (regular expressions)
    QString exchangeFile; // for ExportWatched, ImportWatched
    bool notify = false; // --notify, for Changes: a desktop notification per changed plan
    // for SelfCheck: [name@]host[:port] or a finger:// address; empty: our own server
    QByteArray checkAddress;
    // --hostile, for SelfCheck: the probes of how the server treats abuse as well
    bool hostile = false;
    // --format=json, for SelfCheck and LintPlan: the results as a JSON list
    bool json = false;
    // --fix, for LintPlan: the mechanical findings fixed in place
    bool lintFix = false;

    // arguments: without the program's name, after Qt took its own.
    static CommandLine parse(const QList<QByteArray> &arguments);
    static QString usage();
    // argv without the program's name, as bytes.
    static QList<QByteArray> argumentsOf(int argc, char **argv);
};
