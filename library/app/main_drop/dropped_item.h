#pragma once

#include "library/state.h"

#include <QRectF>
#include <QString>

class QPainter;

enum class DisplayMode { grid, list };

// One pinned item as the shelf draws it, in a list row or a grid cell. The shelf lays out only the items in view
// and draws each through this.
struct DroppedItem {
    QString item;
    bool selected = false;
    qreal selectedProgress = 0; // the selection colour, animated between 0 and 1
    bool sectionHovered = false; // the section's item-hover flag
    bool pointerOver = false;    // the pointer is over this very item
    DisplayMode displayMode = DisplayMode::grid;
    AppMode appMode = AppMode::pin;
    QString sizeText;     // list mode: the file's size, empty for URLs and missing files
    qreal spinnerPhase = 0;

    // Geometry, in points.
    static constexpr qreal listRowHeight = 24; // 4 + 16 + 4
    static constexpr qreal listIcon = 16;
    static constexpr qreal gridCellHeight = 72;
    static constexpr qreal gridIconBox = 50; // the 62-point image box, drawn at this size to fit the cell
    static constexpr qreal nameBoxWidth = 80;
    static constexpr qreal nameBoxHeight = 14;

    bool isUrlItem() const;
    bool isDisabled() const;
    // The whole text for a URL; the part after the last "/" otherwise.
    QString name() const;

    void paint(QPainter &painter, const QRectF &rect) const;

    // Parts of a grid cell, for hit tests and tests.
    static QRectF gridIconRect(const QRectF &cell);
    static QRectF gridNameRect(const QRectF &cell);

    // The size text shown in list mode for `item`.
    static QString sizeTextFor(const QString &item);

private:
    void paintList(QPainter &painter, const QRectF &rect) const;
    void paintGrid(QPainter &painter, const QRectF &rect) const;
};
