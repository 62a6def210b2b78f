#include "library/utils/cli.h"

#include "library/utils/async.h"
#include "library/utils/cli/convert_to_gif.h"
#include "library/utils/cli/minify_image.h"
#include "library/utils/cli/minify_video.h"
#include "library/utils/cli/archive.h"
#include "library/utils/cli/convert_to_ico.h"
#include "library/utils/cli/download_media.h"
#include "library/utils/cli/extract_audio.h"
#include "library/utils/cli/shell_words.h"
#include "library/utils/cli/stack_trace.h"
#include "library/utils/cli/tool_catalogue.h"
#include "library/utils/cli/unique_file_path.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"
#include "library/services/settings_service.h"
#include "library/state.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

class DetectionDone : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

QCoro::Task<> cancelProcess()
{
    co_await dropChannel().cancelProcess();
}

} // namespace

Cli::Cli()
    : _archive(std::make_unique<Archive>(*this)), _downloadMedia(std::make_unique<DownloadMedia>(*this)),
      _extractAudio(std::make_unique<ExtractAudio>(*this)), _convertToIco(std::make_unique<ConvertToIco>(*this)),
      _detectionDone(std::make_unique<DetectionDone>())
{
    // A turn later, so that creating the runner never waits and `init` never runs inside `cli()`'s creation.
    QTimer::singleShot(0, _detectionDone.get(), [this] { runDetached(init(), QStringLiteral("[CLI] init")); });
}

Cli::~Cli() = default;

QCoro::Task<> Cli::init()
{
    if (_initialized)
        co_return;
    if (_detecting) {
        co_await qCoro(static_cast<DetectionDone *>(_detectionDone.get()), &DetectionDone::finished);
        co_return;
    }
    _detecting = true;
    try {
        co_await detectToolPaths();
        _initialized = true;
    } catch (...) {
        // Detection catches its own failures; should anything still escape, a later call tries again.
    }
    _detecting = false;
    Q_EMIT static_cast<DetectionDone *>(_detectionDone.get())->finished();
}

QCoro::Task<RunResult> Cli::run(QString command, QStringList arguments, RunOptions options,
                                std::source_location caller)
{
    const QStringList secrets = options.secrets;
    const bool processing = options.kind == ProcessKind::processing;
    // A command line ends at a NUL character: whatever followed it would be lost, or read apart from its quotes.
    const auto holdsNul = [](const QString &text) { return text.contains(QChar(0)); };
    if (holdsNul(command) || std::any_of(arguments.cbegin(), arguments.cend(), holdsNul)) {
        const QString message = QStringLiteral("An argument holds a NUL character, which no command line can carry");
        logger().log(QStringLiteral("[Native Process] Error: ") + message, LogLevel::error);
        throw RunError(command, arguments, message, secrets);
    }
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &argument : std::as_const(arguments))
        quoted << shellWords::quote(argument);

    logger().log(QStringLiteral("[Native Process] Starting: ") + shellWords::mask(command, secrets) +
                 QLatin1Char(' ') + shellWords::loggable(arguments, secrets));

    // Probes are not asked about: they run side by side with whatever runs.
    if (processing && co_await dropChannel().isProcessRunning()) {
        logger().log(QStringLiteral("[Native Process] Error: Another process is already running"), LogLevel::error);
        throw RunError(command, arguments, QStringLiteral("Another process is already running"), secrets);
    }

    try {
        engine::ValueMap reply =
            co_await dropChannel().startProcess(command, quoted, options.kind, options.standardInput);
        if (command == u"which" && reply.value(QStringLiteral("exitCode")).toLongLong() != 0) {
            // A tool not found: it may have come since the environment was read, into a folder that the user's
            // profile adds to the search path. Asked again once the host has read that environment afresh.
            co_await reloadEnvironment();
            reply = co_await dropChannel().startProcess(command, quoted, options.kind, options.standardInput);
        }
        const engine::Value exitCode = reply.value(QStringLiteral("exitCode"));
        if (!engine::isInt(exitCode))
            throw std::runtime_error("Unexpected error starting process: the host replied without an exit code");
        RunResult result;
        result.exitCode = int(exitCode.toLongLong());
        result.stdout = reply.value(QStringLiteral("output")).toString();
        result.stderr = reply.value(QStringLiteral("error")).toString();
        result.cancelled = reply.value(QStringLiteral("cancelled")).toBool();

        if (result.exitCode == 0 || options.noThrow) {
            logger().log(QStringLiteral("[Native Process] Completed successfully"));
            co_return result;
        }
        const QString message = QStringLiteral("Process failed with exit code: %1\nError: ").arg(result.exitCode) +
                                result.stderr;
        logger().log(QStringLiteral("[Native Process] ") + shellWords::mask(message, secrets), LogLevel::error);
        throw RunError(command, arguments, message, secrets, result.cancelled);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[Native Process] Error: ") + shellWords::mask(errorText(error), secrets),
                     LogLevel::error);
        logger().log(QStringLiteral("[Native Process] Stack trace: ") + cliTrace::here(caller), LogLevel::error);
        // A failed probe concerns nobody else; a failed processing run clears whatever of it is left.
        if (processing)
            runDetached(cancelProcess(), QStringLiteral("cancelProcess"));
        throw;
    }
}

QCoro::Task<RunResult> Cli::probe(QString command, QStringList arguments, std::source_location caller)
{
    RunOptions options;
    options.noThrow = true;
    options.kind = ProcessKind::probe;
    co_return co_await run(command, arguments, options, caller);
}

void Cli::cancel()
{
    ++_cancellations;
    runDetached(cancelProcess(), QStringLiteral("cancelProcess"));
    logger().log(QStringLiteral("Process canceled"));
}

void Cli::throwIfCancelledSince(quint64 cancellations, const QString &command) const
{
    if (_cancellations != cancellations)
        throw RunError(command, {}, QStringLiteral("Cancelled before it started"), {}, true);
}

QCoro::Task<> Cli::reloadEnvironment()
{
    try {
        co_await dropChannel().invoke(QStringLiteral("reloadLoginEnvironment"));
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[CLI] Error reloading the environment: ") + errorText(error), LogLevel::warning);
    }
}

QCoro::Task<QString> Cli::toolCommand(QString toolId)
{
    const CliTool *tool = toolCatalogue::find(toolId);
    if (!tool)
        throw std::invalid_argument("unknown tool " + toolId.toStdString());
    if (tool->settingsKey.isEmpty())
        co_return tool->executable;
    std::optional<QString> stored;
    try {
        stored = co_await SettingsService::getString(tool->settingsKey);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[CLI] Error getting setting ") + tool->settingsKey + QStringLiteral(": ") +
                         errorText(error),
                     LogLevel::warning);
    }
    if (stored && !stored->isEmpty() && QFileInfo(*stored).isFile())
        co_return shellWords::quote(*stored);
    co_return tool->executable;
}

QCoro::Task<std::optional<qint64>> Cli::getMediaDuration(QString path)
{
    logger().log(QStringLiteral("Getting media duration for: ") + path);
    try {
        const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                    QStringLiteral("format=duration"), QStringLiteral("-of"),
                                    QStringLiteral("default=noprint_wrappers=1:nokey=1"), path};
        const QString ffprobeId = QStringLiteral("ffprobe");
        const QString ffprobe = co_await toolCommand(ffprobeId);
        const RunResult result = co_await probe(ffprobe, arguments);
        if (result.exitCode != 0) {
            logger().log(QStringLiteral("[Process.getMediaDuration] ffprobe failed with exit code: %1")
                             .arg(result.exitCode),
                         LogLevel::warning);
            co_return std::nullopt;
        }
        bool parsed = false;
        const double seconds = result.stdout.trimmed().toDouble(&parsed);
        if (!parsed || !std::isfinite(seconds))
            co_return std::nullopt;
        co_return qRound64(seconds * 1000);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("[Process.getMediaDuration] Error: ") + errorText(error), LogLevel::error);
        co_return std::nullopt;
    }
}

QCoro::Task<bool> Cli::isOnSearchPath(QString executable, QString logPrefix)
{
    try {
        const QString which = QStringLiteral("which");
        const QStringList arguments{executable};
        const RunResult result = co_await probe(which, arguments);
        co_return result.exitCode == 0;
    } catch (const std::exception &error) {
        logger().log(logPrefix + errorText(error), LogLevel::error);
        co_return false;
    }
}

QCoro::Task<bool> Cli::isFFmpegAvailable()
{
    const QString executable = QStringLiteral("ffmpeg");
    const QString logPrefix = QStringLiteral("[Process.isFFmpegAvailable] Error: ");
    co_return co_await isOnSearchPath(executable, logPrefix);
}

QCoro::Task<bool> Cli::isFFprobeAvailable()
{
    const QString executable = QStringLiteral("ffprobe");
    const QString logPrefix = QStringLiteral("[Process.isFFprobeAvailable] Error: ");
    co_return co_await isOnSearchPath(executable, logPrefix);
}

QCoro::Task<std::optional<QString>> Cli::minifyVideo(QString inputPath, CropValues crop, int downscalePercent,
                                                     std::optional<QString> format, QString qualityKey,
                                                     ProgressListener onProgress)
{
    co_return co_await MinifyVideo::minifyVideo(*this, inputPath, crop, downscalePercent, format, qualityKey,
                                                onProgress);
}

QCoro::Task<std::optional<QString>> Cli::minifyImage(QString inputPath, CropValues crop, int downscalePercent,
                                                     std::optional<QString> format, ProgressListener onProgress,
                                                     int quality)
{
    co_return co_await MinifyImage::minifyImage(*this, inputPath, crop, downscalePercent, format, onProgress,
                                                quality);
}

QCoro::Task<QString> Cli::convertToGif(QString inputPath, int downscalePercent, int frameRate, int quality,
                                       ProgressListener onProgress)
{
    co_return co_await ConvertToGif::convertToGif(*this, inputPath, downscalePercent, frameRate, quality, onProgress);
}

QCoro::Task<std::optional<QString>> Cli::archiveFiles(QStringList paths, QString destination, int level,
                                                      ArchiveFormat format, ProgressListener onProgress,
                                                      std::optional<QString> password)
{
    std::optional<EncryptionOptions> encryption;
    if (password && !password->isEmpty())
        encryption = EncryptionOptions{*password};
    co_return co_await _archive->archiveFiles(paths, destination, level, format, std::move(onProgress), encryption);
}

QCoro::Task<> Cli::downloadVideo(QString url, ProgressListener onProgress)
{
    co_await _downloadMedia->downloadVideo(url, std::move(onProgress));
}

QCoro::Task<> Cli::downloadMedia(QString url, ProgressListener onProgress)
{
    co_await _downloadMedia->downloadMedia(url, std::move(onProgress));
}

QCoro::Task<QStringList> Cli::extractAudio(QStringList paths, AudioFormat format, ProgressListener onProgress,
                                           int sampleRate)
{
    co_return co_await _extractAudio->extractAudio(paths, format, std::move(onProgress), sampleRate);
}

QCoro::Task<QString> Cli::convertToIco(QString path)
{
    co_return co_await _convertToIco->convertToIco(path);
}

QCoro::Task<> Cli::setup(cliSetup::OnError onError, cliSetup::OnProgress onProgress, cliSetup::OnComplete onComplete)
{
    auto run = [this](QString command, QStringList arguments, ProcessKind kind) -> QCoro::Task<RunResult> {
        RunOptions options;
        options.noThrow = true;
        options.kind = kind;
        co_return co_await this->run(command, arguments, options);
    };
    auto reload = [this]() -> QCoro::Task<> { co_await reloadEnvironment(); };
    co_await cliSetup::setup(std::move(onError), std::move(onProgress), std::move(onComplete), run, reload);
}

QString Cli::_getUniqueFilePath(const QString &path, const std::optional<QString> &extension,
                                const std::optional<QString> &suffix)
{
    return cliPaths::uniqueFilePath(path, extension, suffix);
}

Cli &cli()
{
    static Cli instance;
    return instance;
}

QCoro::Task<> initCli()
{
    if (setupError().value()) {
        // In this order the screen goes from the failure straight to the welcome view, with nothing between.
        setupStep() = std::nullopt;
        setupSuccess() = std::nullopt;
        setupError() = std::nullopt;
    }
    co_await cli().init();
    auto onError = [](const QString &message, SetupStep step) {
        logger().log(QStringLiteral("Setup error at ") + setupStepMessage(step) + QStringLiteral(": ") + message,
                     LogLevel::error);
        cliSetup::setLastErrorMessage(message);
        setupError() = step;
        setupSuccess() = false;
    };
    auto onProgress = [](SetupStep step) {
        logger().log(QStringLiteral("Setup progress: ") + setupStepMessage(step) + QStringLiteral(" (") +
                     QString::number(setupStepFraction(step)) + QLatin1Char(')'));
        setupStep() = step;
    };
    auto onComplete = [] {
        logger().log(QStringLiteral("Setup completed"));
        setupSuccess() = true;
    };
    runDetached(cli().setup(onError, onProgress, onComplete), QStringLiteral("[_CliSetup] setup"));
}

#include "cli.moc"
