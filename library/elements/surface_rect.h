#pragma once

#include <QRectF>

class QWidget;

// A widget's layout box in the drawing surface's coordinates (origin top-left, y down), as the native controls'
// channels carry it; none while the widget is not laid out (hidden or of empty size).
bool isLaidOut(const QWidget *widget);
QRectF rectInSurface(const QWidget *widget);
