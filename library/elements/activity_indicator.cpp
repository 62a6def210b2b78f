/*
 * Draws a faint full ring and, over it, a 100° arc whose start is driven by a 0–360 animation that
 * lasts 1000 ms and loops. Each animation step repaints the widget, and the animation runs only
 * between a show event and a hide event.
 */
#include "library/elements/activity_indicator.h"

#include "library/elements/appearance.h"

#include <QPainter>

ActivityIndicator::ActivityIndicator(qreal size, QWidget *parent) : QWidget(parent), _size(size)
{
    setObjectName(QStringLiteral("ActivityIndicator"));
    // Fixed to the size rounded up, for example 20.5 gives 21 × 21.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("In progress"));
    _turn.setStartValue(0.0);
    _turn.setEndValue(360.0);
    _turn.setDuration(1000);
    // A loop count of -1 repeats until stop().
    _turn.setLoopCount(-1);
    connect(&_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ActivityIndicator::sizeHint() const
{
    return QSize(qCeil(_size), qCeil(_size));
}

void ActivityIndicator::showEvent(QShowEvent *)
{
    _turn.start();
}

void ActivityIndicator::hideEvent(QHideEvent *)
{
    _turn.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is an eighth of the size but at least 1.5; size 20 gives 2.5.
    const qreal pen = qMax<qreal>(1.5, _size / 8);
    // Insetting by half the pen plus half a pixel keeps the stroke inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(pen / 2 + 0.5, pen / 2 + 0.5, -pen / 2 - 0.5, -pen / 2 - 0.5);
    painter.setPen(QPen(labelColor(0.15), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(labelColor(0.7), pen, Qt::SolidLine, Qt::RoundCap));
    const qreal angle = _turn.currentValue().toReal();
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. Starting at 90 − angle
    // moves the arc clockwise from the top, and the negative span draws 100° clockwise.
    painter.drawArc(ring, int((90 - angle) * 16), int(-100 * 16));
}
