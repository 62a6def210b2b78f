#pragma once

#include <QRectF>

class QPainter;
class QPainterPath;
class QWidget;

// The ring around the control that has the keyboard focus. As on other desktops it shows while the user works
// with the keyboard (from a Tab or any other key) and goes away at the next pointer press, so clicking a button
// leaves no ring behind.
namespace focusRing {

// Whether `widget` should draw its ring now.
bool isShown(const QWidget *widget);
// The ring just inside `rect`, with corners of `radius`; in the accent colour, which reads on light and dark.
void paint(QPainter &painter, const QRectF &rect, qreal radius);
void paint(QPainter &painter, const QPainterPath &outline);

} // namespace focusRing
