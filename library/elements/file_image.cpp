/*
 * Keeps file icons fetched from the host in two bounded caches: PNG bytes keyed by their SHA-1
 * digest, and decoded pixmaps keyed by digest and pixel size, so files with identical icons share
 * entries. A draw calls icon, which starts a fetch the first time; fetchIcon awaits the host and
 * reports to the callback built in fetch, which records the digest or the failure and emits
 * iconReady. Icon changes announced by the host go through reload, and clear bumps a generation so
 * that replies to older requests are ignored. paintFileImage draws the icon or, while it loads, a
 * spinner.
 */
#include "library/elements/file_image.h"

#include "library/elements/appearance.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QPointer>

namespace {
// Budgets are in bytes: a PNG entry costs its length, a picture its width × height × 4.
constexpr qsizetype pngBudget = 32 * 1024 * 1024;
constexpr qsizetype decodedBudget = 64 * 1024 * 1024;

// Parameters are by value so the coroutine frame holds its own copies across the await; the
// QPointer drops the reply if the cache was destroyed meanwhile.
QCoro::Task<> fetchIcon(QString path, quint64 generation, QPointer<FileImageCache> cache,
                        std::function<void(const QString &, quint64, const QByteArray *)> done)
{
    try {
        const QByteArray png = co_await dropChannel().getFileIcon(path);
        // The pointer is valid only during the call; done copies whatever it keeps.
        if (cache)
            done(path, generation, &png);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("Error loading file icon: ") + errorText(error), LogLevel::error);
        // A null pointer reports the failure; done treats it the same as an empty reply.
        if (cache)
            done(path, generation, nullptr);
    }
}
} // namespace

FileImageCache &FileImageCache::instance()
{
    // Created once and never deleted, so the channel callback that captures this stays valid.
    static auto *cache = new FileImageCache;
    return *cache;
}

FileImageCache::FileImageCache() : _png(pngBudget), _decoded(decodedBudget) {}

void FileImageCache::clear()
{
    // Replies to requests sent before this carry the old generation and are dropped, so a fetch in
    // flight cannot refill the emptied cache.
    ++_generation;
    _requestsSent = 0;
    _digestOf.clear();
    _loading.clear();
    _failed.clear();
    _stale.clear();
    _png.clear();
    _decoded.clear();
}

FileImageCache::State FileImageCache::state(const QString &path) const
{
    // Failed is checked first; a path with neither a digest nor a failure counts as loading, even
    // one never requested, which is why a first draw shows the spinner.
    if (_failed.contains(path))
        return State::failed;
    if (_digestOf.contains(path))
        return State::ready;
    return State::loading;
}

void FileImageCache::load(const QString &path)
{
    // A path already loading or failed is not asked for again; a failed path comes back only
    // through reload.
    if (_loading.contains(path) || _failed.contains(path))
        return;
    // The icon-changed callback is added only once, on the first load.
    if (!_listening) {
        _listening = true;
        dropChannel().addFileIconChangedCallback([this](const QString &changed) { reload(changed); });
    }
    fetch(path);
}

void FileImageCache::reload(const QString &path)
{
    // The reply under way may predate the change, so the path is marked and fetched once more when
    // that reply lands.
    if (_loading.contains(path)) {
        _stale.insert(path);
        return;
    }
    // Never asked for, or forgotten since: the next draw asks anyway.
    if (!_digestOf.contains(path) && !_failed.contains(path))
        return;
    // A failed path gets another chance because the host now has an icon for it.
    _failed.remove(path);
    fetch(path);
}

void FileImageCache::fetch(const QString &path)
{
    _loading.insert(path);
    ++_requestsSent;
    auto done = [this](const QString &path, quint64 generation, const QByteArray *png) {
        if (generation != _generation)
            return;
        _loading.remove(path);
        if (!png || png->isEmpty()) {
            // A failed second request keeps the icon the first one brought.
            if (!_digestOf.contains(path))
                _failed.insert(path);
        } else {
            // Identical PNGs from different paths give the same digest and are stored once.
            const QByteArray digest = QCryptographicHash::hash(*png, QCryptographicHash::Sha1);
            _digestOf.insert(path, digest);
            // QCache takes ownership of the copy; the cost is at least 1 so that an entry always
            // counts against the budget.
            if (!_png.contains(digest))
                _png.insert(digest, new QByteArray(*png), qMax<qsizetype>(1, png->size()));
        }
        // Emitted on failure too, so a view can repaint without the spinner.
        Q_EMIT iconReady(path);
        // A change announced during this request starts one more fetch now.
        if (_stale.remove(path))
            fetch(path);
    };
    // Arguments are lvalues: GCC 12 destroys a temporary passed by value to a coroutine twice.
    const QPointer<FileImageCache> self(this);
    const quint64 generation = _generation;
    fetchIcon(path, generation, self, done);
}

QPixmap FileImageCache::icon(const QString &path, int pixelSize)
{
    const auto digest = _digestOf.constFind(path);
    if (digest == _digestOf.constEnd()) {
        load(path);
        return {};
    }
    // A digest whose hex is abc, drawn at 64 pixels, gives the key abc@64; each pixel size is
    // decoded and cached separately.
    const QString key = QString::fromLatin1(digest->toHex()) + QLatin1Char('@') + QString::number(pixelSize);
    if (const QPixmap *cached = _decoded.object(key))
        return *cached;
    const QByteArray *png = _png.object(*digest);
    if (!png) {
        // Both the picture and its bytes were evicted: ask again.
        _digestOf.remove(path);
        load(path);
        return {};
    }
    QImage image;
    // Bytes that do not decode as PNG count as failed, and are not asked for again until the host
    // announces a change.
    if (!image.loadFromData(*png, "PNG")) {
        _digestOf.remove(path);
        _failed.insert(path);
        return {};
    }
    // KeepAspectRatio fits the longer side to pixelSize: a 256×128 icon at 64 becomes 64×32.
    image = image.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    // At four bytes per pixel, a 64×64 picture costs 16384.
    const qsizetype cost = qMax<qsizetype>(1, qsizetype(image.width()) * image.height() * 4);
    // Copied before inserting because QCache deletes the object at once when its cost exceeds the
    // whole budget.
    const QPixmap result = *pixmap;
    _decoded.insert(key, pixmap, cost);
    return result;
}

void paintSpinner(QPainter &painter, const QRectF &box, qreal phase, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 10;
    const QRectF circle(box.center().x() - radius, box.center().y() - radius, 2 * radius, 2 * radius);
    QPen track(color, 2, Qt::SolidLine, Qt::RoundCap);
    QColor faint = color;
    // The full circle is the track, at a fifth of the colour's opacity.
    faint.setAlphaF(float(color.alphaF() * 0.2));
    painter.setPen(QPen(faint, 2));
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    painter.setPen(track);
    // Qt angles are sixteenths of a degree, counter-clockwise; the negative start turns the 100°
    // arc clockwise as phase grows, so phase 0.25 starts it at -90°.
    const int start = int(-phase * 360 * 16);
    painter.drawArc(circle.adjusted(1, 1, -1, -1), start, 100 * 16);
    painter.restore();
}

void paintFileImage(QPainter &painter, const QRectF &box, const QString &path, qreal spinnerPhase)
{
    FileImageCache &cache = FileImageCache::instance();
    // The size is in device pixels so the icon stays sharp on dense screens: a 32-unit box at a
    // ratio of 2 asks for 64.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = qCeil(qMax(box.width(), box.height()) * dpr);
    const QPixmap icon = cache.icon(path, pixels);
    if (!icon.isNull()) {
        // The pixmap is fitted back into the box in logical units, proportions kept, and centred.
        const QSizeF size = QSizeF(icon.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, icon, QRectF(icon.rect()));
        painter.restore();
        return;
    }
    // A failed icon draws nothing at all.
    if (cache.state(path) == FileImageCache::State::loading) {
        const qreal side = qMin(box.width(), box.height());
        QRectF spinnerBox = box;
        if (side < 22) {
            // Too small for a radius-10 spinner: scale it down into the box.
            painter.save();
            painter.translate(box.center());
            // A box of 11 units scales the spinner by 0.5 about the box centre.
            painter.scale(side / 22, side / 22);
            painter.translate(-box.center());
            paintSpinner(painter, spinnerBox, spinnerPhase, labelColor(0.6));
            painter.restore();
        } else {
            paintSpinner(painter, spinnerBox, spinnerPhase, labelColor(0.6));
        }
    }
}
