#include "host/previews/file_previews.h"

#include "host/host_log.h"
#include "host/previews/thumbnail_making.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {
// Seconds into a video for its frame: past the black or fading first frames most clips open with.
constexpr int frameSeekSeconds = 2;
constexpr qsizetype readyBudget = 16 * 1024 * 1024;
} // namespace

FilePreviews::FilePreviews(ProgramLookup ffmpeg, QObject *parent)
    : QObject(parent), _ffmpeg(std::move(ffmpeg)), _deadline(new QTimer(this)), _ready(readyBudget)
{
    _worker.setMaxThreadCount(1);
    _deadline->setSingleShot(true);
    connect(_deadline, &QTimer::timeout, this, [this] {
        if (_process) {
            _process->setProperty("timedOut", true);
            _process->kill();
        }
    });
}

FilePreviews::~FilePreviews()
{
    _queue.clear();
    _worker.clear();
    // A picture being decoded is finished; what it posts back is dropped with this object.
    _worker.waitForDone();
    if (_process) {
        _process->disconnect(this);
        _process->kill();
        _process->waitForFinished(1000);
    }
}

std::optional<FilePreviews::Kind> FilePreviews::kindOf(const QString &mime)
{
    if (mime.startsWith(u"video/"))
        return Kind::video;
    if (!mime.startsWith(u"image/"))
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &name : QStringList{type.name()} + type.aliases()) {
        if (readable.contains(name.toLatin1()))
            return Kind::picture;
    }
    return std::nullopt;
}

bool FilePreviews::isPending(const QString &path) const
{
    if (_current && _current->path == path)
        return true;
    return std::any_of(_queue.begin(), _queue.end(), [&path](const Job &job) { return job.path == path; });
}

QByteArray FilePreviews::preview(const QString &path)
{
    const std::optional<thumbnails::FileStamp> stamp = thumbnails::stampOf(path);
    if (!stamp)
        return {};
    if (const Ready *ready = _ready.object(path); ready && ready->modified == stamp->modified && ready->size == stamp->size)
        return ready->png;
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    const std::optional<Kind> kind = kindOf(mime);
    if (!kind)
        return {};
    const QByteArray png = thumbnails::findValid(*stamp);
    if (!png.isEmpty()) {
        _ready.insert(path, new Ready{stamp->modified, stamp->size, png}, qMax<qsizetype>(1, png.size()));
        return png;
    }
    if (isPending(path) || thumbnails::hasValidFailure(*stamp))
        return {};
    // The cache's own files are never previewed into it.
    if (QFileInfo(path).absoluteFilePath().startsWith(thumbnails::cacheRoot() + QLatin1Char('/')))
        return {};
    _queue.append(Job{path, *stamp, mime, *kind});
    startNext();
    return {};
}

void FilePreviews::runOnWorker(std::function<void()> work)
{
    _worker.start(std::move(work));
}

namespace {
// On the worker: keeps what was made in the cache, or notes the failure there.
std::pair<QByteArray, QString> store(const thumbnails::Made &made, const thumbnails::FileStamp &stamp,
                                     const QString &mime)
{
    QString error;
    if (made.png.isEmpty()) {
        if (!thumbnails::recordFailure(stamp, mime, &error))
            qCWarning(lcHost).noquote() << QStringLiteral("Could not note a failed preview: ") + error;
        return {{}, made.error};
    }
    // A cache that cannot be written still leaves the preview for this run.
    if (!thumbnails::writeAtomically(thumbnails::thumbnailPath(thumbnails::Size::normal, stamp.uri), made.png, &error))
        qCWarning(lcHost).noquote() << QStringLiteral("Could not store a preview: ") + error;
    return {made.png, {}};
}
} // namespace

void FilePreviews::startNext()
{
    if (_current || _queue.isEmpty())
        return;
    _current = _queue.takeFirst();
    if (_current->kind == Kind::video) {
        readFrame(frameSeekSeconds);
        return;
    }
    const Job job = *_current;
    runOnWorker([this, job] {
        const auto stored = store(thumbnails::fromImageFile(job.path, job.stamp, job.mime), job.stamp, job.mime);
        QMetaObject::invokeMethod(this, [this, stored] { finishStored(stored.first, stored.second); },
                                  Qt::QueuedConnection);
    });
}

void FilePreviews::readFrame(int seekSeconds)
{
    const QString program = _ffmpeg ? _ffmpeg() : QString();
    if (program.isEmpty()) {
        // Not noted as a failure: the video can have its preview once ffmpeg is installed.
        finish({}, Outcome::notNow, QStringLiteral("ffmpeg is not installed"));
        return;
    }
    auto *process = new QProcess(this);
    _process = process;
    process->setProgram(program);
    process->setArguments(thumbnails::videoFrameArguments(_current->path, seekSeconds));
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        _deadline->stop();
        process->deleteLater();
        finish({}, Outcome::notNow, QStringLiteral("ffmpeg could not be started: ") + process->errorString());
    });
    connect(process, &QProcess::finished, this, [this, process, seekSeconds](int code, QProcess::ExitStatus status) {
        _deadline->stop();
        process->deleteLater();
        if (process->property("timedOut").toBool()) {
            finish({}, Outcome::notNow, QStringLiteral("ffmpeg took too long"));
            return;
        }
        const QByteArray frame = process->readAllStandardOutput();
        QString error = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        if (status != QProcess::NormalExit || code != 0) {
            if (error.isEmpty())
                error = QStringLiteral("ffmpeg ended with code ") + QString::number(code);
            frameRead({}, error, seekSeconds);
            return;
        }
        frameRead(frame, error, seekSeconds);
    });
    _deadline->start(videoTimeoutMs);
    process->start();
}

void FilePreviews::frameRead(const QByteArray &frame, const QString &error, int seekSeconds)
{
    if (frame.isEmpty() && seekSeconds > 0) {
        // A clip shorter than the seek has no frame there: take its first.
        readFrame(0);
        return;
    }
    const Job job = *_current;
    runOnWorker([this, job, frame, error] {
        thumbnails::Made made = thumbnails::fromVideoFrame(frame, job.stamp, job.mime);
        if (made.png.isEmpty() && !error.isEmpty())
            made.error = error;
        const auto stored = store(made, job.stamp, job.mime);
        QMetaObject::invokeMethod(this, [this, stored] { finishStored(stored.first, stored.second); },
                                  Qt::QueuedConnection);
    });
}

void FilePreviews::finishStored(const QByteArray &png, const QString &reason)
{
    finish(png, png.isEmpty() ? Outcome::failed : Outcome::made, reason);
}

void FilePreviews::finish(const QByteArray &png, Outcome outcome, const QString &reason)
{
    if (!_current)
        return;
    const Job job = *_current;
    _current.reset();
    if (outcome == Outcome::made) {
        _ready.insert(job.path, new Ready{job.stamp.modified, job.stamp.size, png}, qMax<qsizetype>(1, png.size()));
        Q_EMIT previewReady(job.path);
    } else {
        qCInfo(lcHost).noquote() << QStringLiteral("No preview of %1: %2").arg(job.path, reason);
        Q_EMIT previewFailed(job.path, reason);
    }
    startNext();
}
