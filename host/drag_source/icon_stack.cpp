#include "host/drag_source/icon_stack.h"

#include <QPainter>

#include <cmath>

namespace {
// The part of an icon that is drawn: theme icons leave wide transparent margins, which would shrink each card of
// the stack until the turned ones hardly show past the one on top.
QRect visiblePart(const QPixmap &icon)
{
    const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    return right < 0 ? icon.rect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// `part` of the icon scaled to fit the frame, keeping its proportions, centred.
QRectF fitted(const QRectF &frame, const QSizeF &part)
{
    const QSizeF size = part.scaled(frame.size(), Qt::KeepAspectRatio);
    return QRectF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
                  size.height());
}
} // namespace

QPixmap fannedIconStack(const QList<QPixmap> &icons)
{
    // Room for a frame turned by any angle.
    const int side = int(std::ceil(iconStackFrame * std::sqrt(2.0))) + 2;
    QPixmap canvas(side, side);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(-iconStackFrame / 2.0, -iconStackFrame / 2.0, iconStackFrame, iconStackFrame);

    const qsizetype shown = std::min<qsizetype>(icons.size(), 7);
    // Back to front, so that the first icon ends on top.
    for (qsizetype i = shown - 1; i >= 0; --i) {
        painter.save();
        painter.translate(side / 2.0, side / 2.0);
        if (i >= 1) {
            const double degrees = (i - 1) * 10.0 * (i % 2 == 1 ? -1.0 : 1.0);
            painter.rotate(-degrees); // positive angles turn counter-clockwise, as on screen with y up
            painter.setOpacity(1.0 - 0.05 * double(i));
        }
        const QRect part = visiblePart(icons[i]);
        painter.drawPixmap(fitted(frame, part.size()), icons[i], QRectF(part));
        painter.restore();
    }
    return canvas;
}
