#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>

class QPainter;

// File icons as the host renders them ("getFileIcon"), loaded when an item is first drawn and kept for later
// draws; asked for again when the host announces a better one ("fileIconChanged", e.g. a preview it has made). Icons are often the same picture for many files (one per file type), so decoded pictures are shared by
// content and held in a bounded cache; an evicted picture is decoded again from its kept bytes, or asked for again.
class FileImageCache : public QObject
{
    Q_OBJECT
public:
    static FileImageCache &instance();

    enum class State { loading, ready, failed };

    // The icon of `path` at `pixelSize` device pixels, or a null pixmap while it loads or when it failed (see
    // `state`). The first call for a path starts loading it.
    QPixmap icon(const QString &path, int pixelSize);
    State state(const QString &path) const;

    // Forgets everything (for tests and after the appearance changes).
    void clear();

    int requestsSent() const { return _requestsSent; }

Q_SIGNALS:
    void iconReady(const QString &path);

private:
    FileImageCache();
    void load(const QString &path);
    void fetch(const QString &path);
    // The host has a new icon for `path`: ask again, showing the one held until it arrives.
    void reload(const QString &path);

    QHash<QString, QByteArray> _digestOf; // path → digest of its PNG
    QSet<QString> _loading;
    QSet<QString> _failed;
    QSet<QString> _stale; // announced while a request was under way: asked again when it ends
    bool _listening = false;
    QCache<QByteArray, QByteArray> _png;      // digest → PNG bytes
    QCache<QString, QPixmap> _decoded;        // digest + size → picture
    int _requestsSent = 0;
    quint64 _generation = 0;
};

// How a file image is drawn: the icon scaled into `box`, or a small spinner while it loads, or nothing when it
// failed. `spinnerPhase` (0..1) turns the spinner.
void paintFileImage(QPainter &painter, const QRectF &box, const QString &path, qreal spinnerPhase);

// The spinner alone, of radius 10, centred in `box`.
void paintSpinner(QPainter &painter, const QRectF &box, qreal phase, const QColor &color);
