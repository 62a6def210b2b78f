#pragma once

#include "host/previews/thumbnail_store.h"

#include <QCache>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <optional>

class QProcess;
class QTimer;

// Previews of pictures and videos, from the desktop's shared thumbnail cache. A preview that the cache holds is
// given at once; a missing or outdated one is made in the background, one file at a time, and `previewReady`
// tells when it is there. Pictures are decoded on one worker thread; a video's frame comes from an ffmpeg process.
// A file that cannot be previewed is noted in the cache and not tried again until it changes.
class FilePreviews : public QObject
{
    Q_OBJECT
public:
    // Where ffmpeg is, asked when a video needs a frame; empty when it is not installed.
    using ProgramLookup = std::function<QString()>;

    // How long one video may take before its ffmpeg is stopped (a file on a stalled network share, say).
    static constexpr int videoTimeoutMs = 30000;

    explicit FilePreviews(ProgramLookup ffmpeg, QObject *parent = nullptr);
    ~FilePreviews() override;

    // The preview of `path` as PNG, or empty when there is none yet (one is then made if the file can have one)
    // or none can be made.
    QByteArray preview(const QString &path);

    // Whether a preview of `path` is waiting or being made.
    bool isPending(const QString &path) const;

Q_SIGNALS:
    void previewReady(const QString &path);
    // A preview could not be made (the file keeps its type icon).
    void previewFailed(const QString &path, const QString &reason);

private:
    enum class Kind { picture, video };
    struct Job {
        QString path;
        thumbnails::FileStamp stamp;
        QString mime;
        Kind kind;
    };
    struct Ready {
        qint64 modified;
        qint64 size;
        QByteArray png;
    };
    // How a job ended: made, failed for good (noted in the cache), or failed for now (tried again next time).
    enum class Outcome { made, failed, notNow };

    static std::optional<Kind> kindOf(const QString &mime);
    void startNext();
    void readFrame(int seekSeconds);
    void frameRead(const QByteArray &frame, const QString &error, int seekSeconds);
    void finish(const QByteArray &png, Outcome outcome, const QString &reason);
    // What the worker stored: a preview, or none (noted in the cache as failed) and why.
    void finishStored(const QByteArray &png, const QString &reason);
    void runOnWorker(std::function<void()> work);

    ProgramLookup _ffmpeg;
    QThreadPool _worker;
    QList<Job> _queue;
    std::optional<Job> _current;
    QPointer<QProcess> _process;
    QTimer *_deadline = nullptr;
    QCache<QString, Ready> _ready;
};
