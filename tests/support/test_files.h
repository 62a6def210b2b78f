#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// Small things tests make or run: an image's PNG bytes, and a real program run to its end.
namespace testFiles {

inline QByteArray solidPng(const QColor &colour, QSize size = QSize(64, 64))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct ProgramRun {
    int exitCode = -1; // -1 when it crashed or did not end in time
    QString output;
};

enum class Output { standardOutput, merged };

inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             Output output = Output::standardOutput)
{
    QProcess process;
    if (output == Output::merged)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

} // namespace testFiles
