/*
 * Sorts the arguments into a mode and positional words in one pass from left to right. The first
 * option that settles the mode ends the scan, so a mistyped option before --help gives an error
 * and one after it goes unseen. runWindow parses again because the first pass, in runProgram,
 * still sees Qt's own options.
 */
#include "app/CommandLine.h"

#include <QFile>

CommandLine CommandLine::parse(const QList<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        // After "--" even "--help" is an ordinary word: "-- --help" gives one positional,
        // "--help".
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
        if (argument == "--render-screenshots") {
            // With the option last of two arguments, i is 1 and 2 >= 2 stops a read past the end.
            if (i + 1 >= arguments.size()) {
                line.mode = Mode::Error;
                line.error = QStringLiteral("--render-screenshots needs a directory");
                return line;
            }
            line.mode = Mode::RenderScreenshots;
            line.directory = QFile::decodeName(arguments[i + 1]);
            return line;
        }
        // A user name never starts with "--", so such an argument is a mistyped option.
        if (argument.startsWith("--")) {
            line.mode = Mode::Error;
            line.error = QStringLiteral("unknown option ") + QString::fromLocal8Bit(argument);
            return line;
        }
        // Words with a single dash other than -h, such as Qt's -platform, land here and leave the
        // mode alone.
        line.positional.append(argument);
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: tolvane [user@host]\n"
                          "\n"
                          "A Finger client and server in one window. With user@host the\n"
                          "query runs at once.\n"
                          "\n"
                          "  --help     show this text\n"
                          "  --version  show the version\n");
}
