#pragma once

#include "library/utils/cli.h"

#include <optional>

namespace extractProgress {

// The time in seconds of ffmpeg's "out_time=H:M:S.frac" in one piece of its "-progress" output.
std::optional<double> outTime(const QString &piece);

} // namespace extractProgress

// Writes the sound track of each file into a new audio file beside it. Each file gets a plain ffmpeg run first and,
// only when that fails, a second one that reports progress.
class Cli::ExtractAudio
{
public:
    explicit ExtractAudio(Cli &cli) : _cli(cli) {}

    QCoro::Task<QStringList> extractAudio(QStringList paths, AudioFormat format, ProgressListener onProgress,
                                          int sampleRate);

private:
    struct Attempt {
        std::optional<QString> output;
        bool cancelled = false;
    };
    QCoro::Task<Attempt> extractPlain(QString input, QString output, AudioFormat format, int sampleRate);
    QCoro::Task<Attempt> extractWithProgress(int index, int count, int finished, QString input, QString output,
                                             AudioFormat format, int sampleRate, ProgressListener onProgress);
    QCoro::Task<std::optional<qint64>> durationOf(QString input);

    Cli &_cli;
};
