/*
 * Supplies keyboard access, hover tracking and an optional focus ring for buttons whose subclasses
 * paint them themselves.
 */
#include "library/app/about_app/plain_button.h"

#include "library/elements/appearance.h"

#include <QKeyEvent>
#include <QPainter>

PlainButton::PlainButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlainButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter use `animateClick`, which shows the button briefly pressed and then emits
    // `clicked`. Space is left to `QAbstractButton`.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlainButton::enterEvent(QEnterEvent *event)
{
    // Subclasses read this flag through `isHovered` when painting; `update` asks for a repaint.
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlainButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PlainButton::paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const
{
    if (!hasFocus())
        return;
    painter.save();
    painter.setPen(QPen(accentBlue(0.8), 2));
    painter.setBrush(Qt::NoBrush);
    // The 1-pixel inset keeps the 2-pixel pen inside `rect`, and save and restore leave the
    // caller's pen and brush unchanged.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}
