#pragma once

#include "library/utils/drop_channel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// What a tool run returns.
struct RunResult {
    int exitCode = 0;
    QString stdout; // everything the tool wrote to standard output
    QString stderr; // everything it wrote to standard error
    bool cancelled = false; // a processing run that "cancelProcess" stopped
};

// How one run goes.
struct RunOptions {
    // Return a non-zero exit code as a result instead of raising.
    bool noThrow = false;
    // Texts (a password) that never appear in a log line or an error text of the run.
    QStringList secrets;
    // Processing runs are what the user's cancel stops; checks that must go on meanwhile are probes.
    ProcessKind kind = ProcessKind::processing;
    // What the tool reads on its standard input, which is then closed; without it the tool reads nothing. A
    // secret goes here rather than into the arguments, which every local user can read in the process list.
    std::optional<QString> standardInput;
};

// A failed run. Its text is "ProcessException: " and the message, then the command on a second line, with the
// run's secrets masked.
class RunError : public std::runtime_error
{
public:
    RunError(QString executable, QStringList arguments, QString message, const QStringList &secrets,
             bool cancelled = false);

    QString executable; // the command exactly as passed
    QStringList arguments; // the arguments exactly as passed, unquoted
    QString message;
    // The user's cancel stopped the run: nothing to report, and the remaining work is to be skipped.
    bool cancelled;

    static QString textOf(const QString &executable, const QStringList &arguments, const QString &message,
                          const QStringList &secrets);
};
