#pragma once

#include "library/app/sections/processing_state.h"
#include "library/utils/cli/archive_format.h"
#include "library/utils/cli/audio_format.h"
#include "library/utils/cli/run_result.h"
#include "library/utils/cli/setup.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>

struct CliTool;

// The app library's one way to run external tools: through the host's process runner, which has /bin/sh read each
// command line in the environment of the user's login shell. It also finds the tools' paths at start-up, asks media
// durations and names outputs so that nothing is overwritten.
//
// Every run is a processing run unless its options say probe. The user's cancel stops processing runs (the
// tool and everything it started) and a processing run is refused while another one is under way; probes, the
// short checks that start-up, setup and the availability passes make, are never refused or stopped. A run the
// cancel stopped raises a RunError whose `cancelled` is set (or, with noThrow, returns `cancelled`), which tells
// a batch to skip its remaining files.
class Cli
{
public:
    // Creating the runner starts `init` on the next turn of the event loop, without waiting for it.
    Cli();
    ~Cli();
    Cli(const Cli &) = delete;
    Cli &operator=(const Cli &) = delete;

    // Finds the tools' paths once per program; a call while detection runs waits for that detection.
    QCoro::Task<> init();
    bool isInitialized() const { return _initialized; }

    // Runs `command` (put first on the command line as it is) with each argument as exactly one word, and
    // returns when the tool has ended. Raises RunError for a non-zero exit code unless `noThrow`, and for a
    // failed start.
    QCoro::Task<RunResult> run(QString command, QStringList arguments, RunOptions options = {},
                               std::source_location caller = std::source_location::current());
    // A short check: never refused, never cancelled, a non-zero exit code returned.
    QCoro::Task<RunResult> probe(QString command, QStringList arguments,
                                 std::source_location caller = std::source_location::current());

    // Stops the running processing tools; does not wait for the host's answer.
    void cancel();
    // How many times `cancel` was called: an operation of several tools notes it at its start and, before each
    // tool, raises the cancelled RunError when it has moved on (`throwIfCancelledSince`).
    quint64 cancellations() const { return _cancellations; }
    void throwIfCancelledSince(quint64 cancellations, const QString &command) const;

    // Has the host read the login shell's environment again, for when a tool was not found or a tool path changed,
    // and waits until it has. Never raises: a host that cannot reload keeps the environment it has.
    QCoro::Task<> reloadEnvironment();

    // The command that starts a catalogue tool: the path stored for it, quoted for the shell, when one is set
    // and a file is there; its bare executable name otherwise.
    QCoro::Task<QString> toolCommand(QString toolId);

    // Milliseconds, or none when ffprobe finds no duration.
    QCoro::Task<std::optional<qint64>> getMediaDuration(QString path);
    QCoro::Task<bool> isFFmpegAvailable();
    QCoro::Task<bool> isFFprobeAvailable();

    // Called with an operation's progress, on the scale each operation names.
    using ProgressListener = std::function<void(double fraction)>;

    // The operations. Each writes a new file beside its source (never over anything) and returns its path; the
    // minify operations return none when another processing tool is already running. Failures are raised.
    // `crop` gives the pixels to cut off at each edge (its frame size is not used); `downscalePercent` is 100,
    // 75, 50 or 25.
    //
    // A video re-encoded with ffmpeg: `format` is a name ("WebM", "MP4") or an extension (".mov"), none for the
    // input's own; `qualityKey` is "lowest", "low", "medium", "high" or "highest".
    QCoro::Task<std::optional<QString>> minifyVideo(QString inputPath, CropValues crop, int downscalePercent,
                                                    std::optional<QString> format, QString qualityKey,
                                                    ProgressListener onProgress);
    // An image re-compressed with ImageMagick: `format` ("PNG", "JPG", "WEBP", "TIFF") becomes the extension, none
    // keeps the input's; `quality` 1 to 99, 100 or more for lossless.
    QCoro::Task<std::optional<QString>> minifyImage(QString inputPath, CropValues crop, int downscalePercent,
                                                    std::optional<QString> format, ProgressListener onProgress,
                                                    int quality);
    // A video turned into an animated GIF at `frameRate` (1 to 60) and gifski's `quality` (1 to 100), then
    // revealed in the file manager.
    QCoro::Task<QString> convertToGif(QString inputPath, int downscalePercent, int frameRate, int quality,
                                      ProgressListener onProgress = {});

    // Packs `paths` (files and folders) into one archive in `destination` and shows it in the file manager;
    // progress 0.0 to 100.0. The archive's path, or none when another tool was running.
    QCoro::Task<std::optional<QString>> archiveFiles(QStringList paths, QString destination, int level,
                                                     ArchiveFormat format, ProgressListener onProgress,
                                                     std::optional<QString> password = std::nullopt);
    // Download what a link points to into the Downloads folder, then open that folder; progress 0.0 to 1.0.
    QCoro::Task<> downloadVideo(QString url, ProgressListener onProgress);
    QCoro::Task<> downloadMedia(QString url, ProgressListener onProgress);
    // The sound track of each file into a new file beside it; the outputs written, in input order.
    QCoro::Task<QStringList> extractAudio(QStringList paths, AudioFormat format, ProgressListener onProgress,
                                          int sampleRate);
    // An icon file beside the image; its path.
    QCoro::Task<QString> convertToIco(QString path);

    // The guided tool setup, its commands run here with non-zero exit codes returned.
    QCoro::Task<> setup(cliSetup::OnError onError, cliSetup::OnProgress onProgress, cliSetup::OnComplete onComplete);

private:
    class MinifyVideo;
    class MinifyImage;
    class ConvertToGif;
    class Archive;
    class DownloadMedia;
    class ExtractAudio;
    class ConvertToIco;

    // For the operations (nested classes): see cliPaths::uniqueFilePath.
    static QString _getUniqueFilePath(const QString &path, const std::optional<QString> &extension = std::nullopt,
                                      const std::optional<QString> &suffix = std::nullopt);

    QCoro::Task<bool> isOnSearchPath(QString executable, QString logPrefix);
    QCoro::Task<> detectToolPaths();
    QCoro::Task<> detectToolPath(const CliTool &tool);

    std::unique_ptr<Archive> _archive;
    std::unique_ptr<DownloadMedia> _downloadMedia;
    std::unique_ptr<ExtractAudio> _extractAudio;
    std::unique_ptr<ConvertToIco> _convertToIco;

    bool _initialized = false;
    quint64 _cancellations = 0;
    bool _detecting = false;
    std::unique_ptr<QObject> _detectionDone; // signals the end of a detection to calls waiting for it
};

// The program's one runner, created on first use.
Cli &cli();

// Start-up's tool-runner step: the runner and its detection of tool paths, then the tool setup in the background,
// which publishes its progress and outcome in `setupStep`, `setupSuccess` and `setupError`. Also what "Start
// Setup" and "Try Again" run.
QCoro::Task<> initCli();
