#pragma once

#include <QLoggingCategory>

// The host's log lines go to the system log (the journal collects it) and to standard error.
Q_DECLARE_LOGGING_CATEGORY(lcHost)

void installHostLogging();

// A diagnostic line on standard output ("print"), apart from the system log.
void printLine(const QString &line);
