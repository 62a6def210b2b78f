#pragma once

#include <QPointF>
#include <QRectF>

// The wire speaks the classic desktop screen space: origin at the lower-left corner of the primary screen, y up,
// (x, y) of a rectangle is its lower-left corner. Qt's virtual desktop is top-left, y down; convert at the edge.
namespace screenSpace {

QRectF fromQt(const QRectF &qtRect);
QRectF toQt(const QRectF &screenSpaceRect);
QPointF pointFromQt(const QPointF &qtPoint);

} // namespace screenSpace
