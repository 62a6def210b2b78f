#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// An audio output of the audio extraction: its extension, codec and ffmpeg encoder arguments.
struct AudioFormat {
    QString extension; // without a leading "."
    QString codec;
    QStringList encoderArguments;

    bool operator==(const AudioFormat &other) const { return extension == other.extension; }
};

namespace audioFormats {

// WAV (16-bit PCM, mono), MP3 (LAME VBR quality 2) and M4A (AAC at 192 kbit/s), in the order the panel lists them.
const QList<AudioFormat> &all();
const AudioFormat &wav();

// The sample rates the panel offers, in hertz.
const QList<int> &sampleRates();
inline constexpr int defaultSampleRate = 16000;

} // namespace audioFormats

// The format's encoder arguments followed by "-ar" and the sample rate.
QStringList getFFmpegArgs(const AudioFormat &format, int sampleRate);
