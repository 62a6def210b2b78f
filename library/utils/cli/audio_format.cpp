/*
 * Holds the fixed list of audio outputs and sample rates, and builds the ffmpeg arguments for one
 * output.
 */
#include "library/utils/cli/audio_format.h"

namespace audioFormats {

const QList<AudioFormat> &all()
{
    static const QList<AudioFormat> formats{
        {QStringLiteral("wav"), QStringLiteral("pcm_s16le"),
         {QStringLiteral("-acodec"), QStringLiteral("pcm_s16le"), QStringLiteral("-ac"), QStringLiteral("1")}},
        {QStringLiteral("mp3"), QStringLiteral("libmp3lame"),
         {QStringLiteral("-acodec"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("2")}},
        {QStringLiteral("m4a"), QStringLiteral("aac"),
         {QStringLiteral("-acodec"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k")}},
    };
    return formats;
}

const AudioFormat &wav()
{
    // Relies on WAV being the first entry of all(), so reordering that list changes what this
    // returns.
    return all().first();
}

const QList<int> &sampleRates()
{
    static const QList<int> rates{8000, 16000, 22050, 44100, 48000};
    return rates;
}

} // namespace audioFormats

QStringList getFFmpegArgs(const AudioFormat &format, int sampleRate)
{
    // For example, MP3 at 44100 gives "-acodec libmp3lame -q:a 2 -ar 44100".
    return format.encoderArguments + QStringList{QStringLiteral("-ar"), QString::number(sampleRate)};
}
