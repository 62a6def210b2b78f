#pragma once

#include "host/command_line/instance_request.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

// What the program was asked on its command line: `dropnest [--show|--hide|--quit] [PATH|URL...]`.
struct CommandLine {
    enum class Action { start, show, hide, quit, pin };

    Action action = Action::start;
    QStringList items;   // to pin: absolute, cleaned paths and http(s) addresses
    QStringList missing; // arguments naming nothing on disk, as they were given
    bool helpOrVersion = false;
    QString error; // a usage error, for standard error

    // `arguments` as the program got them (its name first); relative paths are taken from `workingFolder`.
    static CommandLine parse(const QStringList &arguments, const QString &workingFolder);
    // The options the program takes, for parsing and for --help.
    static void describe(QCommandLineParser &parser);

    // Whether there is anything to do once the arguments are checked: false when every item named was missing.
    bool hasWork() const { return action != Action::pin || !items.isEmpty(); }
    // The request a later start sends to the running program.
    InstanceRequest request() const;
    // The item an argument names: a web address as given (scheme in lower case), a path made absolute and cleaned,
    // or nothing when it names no existing file.
    static std::optional<QString> itemFor(const QString &argument, const QString &workingFolder);
};

// Prints --help or --version (or a usage error) the usual way and ends the process.
[[noreturn]] void printHelpOrVersionAndExit(int argc, char *argv[]);
