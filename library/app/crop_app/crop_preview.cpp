#include "library/app/crop_app/crop_preview.h"

#include "library/elements/appearance.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Debian's GStreamer back end needs decoder plugins we do not install; the FFmpeg one decodes what ffmpeg,
// which the program needs anyway, can read. A choice the user made stands.
void preferFfmpegMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace

CropPreview::CropPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cropPreview"));
    setAccessibleName(QStringLiteral("Preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

CropPreview::~CropPreview()
{
    releasePlayer();
}

void CropPreview::releasePlayer()
{
    if (_player) {
        _player->disconnect(this);
        _player->stop();
    }
    if (_sink)
        _sink->disconnect(this);
    _player.reset();
    _sink.reset();
    if (_videoReady) {
        _videoReady = false;
        Q_EMIT videoReadyChanged();
    }
}

void CropPreview::clear()
{
    ++_generation;
    releasePlayer();
    _path.clear();
    _frame = QImage();
    setMediaSize(std::nullopt);
    update();
}

void CropPreview::setMediaSize(std::optional<QSize> size)
{
    if (size == _mediaSize)
        return;
    _mediaSize = size;
    Q_EMIT mediaSizeChanged();
}

void CropPreview::load(const QString &path, bool video)
{
    clear();
    _path = path;
    if (!QFileInfo(path).isFile())
        return;
    const quint64 generation = _generation;

    if (video) {
        preferFfmpegMediaBackend();
        _player = std::make_unique<QMediaPlayer>();
        _sink = std::make_unique<QVideoSink>();
        _player->setVideoOutput(_sink.get());
        connect(_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            const QImage image = frame.toImage();
            if (image.isNull())
                return;
            _frame = image;
            // Some files carry no resolution in their metadata; the first frame tells.
            if (_videoReady && !_mediaSize)
                setMediaSize(image.size());
            update();
        });
        connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, &CropPreview::onMediaStatus);
        _player->setSource(QUrl::fromLocalFile(path));
        // Paused from the start: the first frame is shown without playing.
        _player->pause();
        return;
    }

    // After the next frame, so that switching files never waits on decoding.
    QPointer<CropPreview> self(this);
    QTimer::singleShot(0, this, [self, path, generation] {
        if (!self || generation != self->_generation)
            return;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull())
            return;
        self->_frame = image;
        self->setMediaSize(image.size());
        self->update();
    });
}

void CropPreview::onMediaStatus()
{
    if (!_player || _videoReady)
        return;
    const auto status = _player->mediaStatus();
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia)
        return;
    _videoReady = true;
    const QSize resolution = _player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (resolution.isValid() && !resolution.isEmpty())
        setMediaSize(resolution);
    else if (!_frame.isNull())
        setMediaSize(_frame.size());
    _player->pause();
    Q_EMIT videoReadyChanged();
    update();
}

void CropPreview::setMargins(const CropMargins &margins)
{
    _margins = margins;
    update();
}

QRectF CropPreview::pictureRect() const
{
    if (!_mediaSize || _mediaSize->isEmpty())
        return {};
    QSizeF shown = QSizeF(*_mediaSize).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void CropPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!hasPicture()) {
        painter.setPen(labelColor(0.6));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Select an image to crop"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    painter.drawImage(picture, _frame);

    // One scale for both directions: the picture keeps its aspect ratio.
    const qreal s = picture.width() / _mediaSize->width();
    const QRectF crop(picture.left() + _margins[CropEdge::left] * s, picture.top() + _margins[CropEdge::top] * s,
                      picture.width() - (_margins[CropEdge::left] + _margins[CropEdge::right]) * s,
                      picture.height() - (_margins[CropEdge::top] + _margins[CropEdge::bottom]) * s);

    QPainterPath outside;
    outside.addRect(picture);
    QPainterPath inside;
    inside.addRect(crop);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 128));

    QPen edge(Qt::white, 1, Qt::DotLine);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(crop.adjusted(0.5, 0.5, -0.5, -0.5));
}
