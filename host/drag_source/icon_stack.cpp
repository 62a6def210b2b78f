#include "host/drag_source/icon_stack.h"

#include <QPainter>

#include <cmath>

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
        painter.drawPixmap(frame, icons[i], QRectF(icons[i].rect()));
        painter.restore();
    }
    return canvas;
}
