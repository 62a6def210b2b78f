#pragma once

#include <QSize>
#include <QString>

#include <array>
#include <optional>

// The four edges a crop cuts, in the order the screen lists their fields.
enum class CropEdge { left, right, top, bottom };
inline constexpr std::array<CropEdge, 4> allCropEdges{CropEdge::left, CropEdge::right, CropEdge::top,
                                                       CropEdge::bottom};

QString cropEdgeTitle(CropEdge edge); // "Left", "Right", "Top", "Bottom"

// Pixels to cut off at each edge.
struct CropMargins {
    std::array<int, 4> values{0, 0, 0, 0};

    int &operator[](CropEdge edge) { return values[static_cast<int>(edge)]; }
    int operator[](CropEdge edge) const { return values[static_cast<int>(edge)]; }
    // The frame left after cutting `mediaSize`.
    QSize croppedSize(QSize mediaSize) const;
};

// The largest margin `edge` may take so that at least one pixel row and column remain; none without a media size.
std::optional<int> cropMaxValue(CropEdge edge, const CropMargins &margins, std::optional<QSize> mediaSize);

// A field's text as a margin: digits read as a number (saturating, not wrapping, on absurd lengths), anything
// unreadable as 0.
int marginFromText(const QString &text);

// `value` kept within 0 and `maxValue` (when there is one).
int clampMargin(qint64 value, std::optional<int> maxValue);
