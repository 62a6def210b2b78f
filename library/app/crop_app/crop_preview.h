#pragma once

#include "library/app/crop_app/crop_margins.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QMediaPlayer;
class QVideoSink;

// The current file with what the crop cuts off darkened and a dotted line along the crop's edge; a video plays
// into it through a media player. Without a picture it says "Select an image to crop".
class CropPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CropPreview(QWidget *parent = nullptr);
    ~CropPreview() override;

    // Loads `path` as an image, or as a video when `video`; a file that is not there leaves nothing to show.
    void load(const QString &path, bool video);
    void clear();
    void setMargins(const CropMargins &margins);

    // The frame size in pixels, once the file has loaded.
    std::optional<QSize> mediaSize() const { return _mediaSize; }
    bool hasPicture() const { return !_frame.isNull() && _mediaSize.has_value(); }
    bool isVideoReady() const { return _videoReady; }
    QMediaPlayer *player() const { return _player.get(); }
    // Where the picture is drawn, in this widget's coordinates.
    QRectF pictureRect() const;

Q_SIGNALS:
    void mediaSizeChanged();
    void videoReadyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void releasePlayer();
    void setMediaSize(std::optional<QSize> size);
    void onMediaStatus();

    QString _path;
    QImage _frame;
    std::optional<QSize> _mediaSize;
    CropMargins _margins;
    std::unique_ptr<QMediaPlayer> _player;
    std::unique_ptr<QVideoSink> _sink;
    bool _videoReady = false;
    quint64 _generation = 0; // loads still under way for an earlier file are ignored
};
