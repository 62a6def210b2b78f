#pragma once

// What a benchmark hands to the report: one line per measured sample, "figure <name> <value> <unit>", among its
// readable lines. scripts/bench_report.py gathers them from every run into the report.

#include <QFile>

#include <cstdio>

inline void reportFigure(const char *name, double value, const char *unit)
{
    std::printf("figure %s %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}

// Resident memory of a process from /proc (`pid` 0: this one), in MiB; negative when it cannot be read.
inline double residentMiB(qint64 pid = 0)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
