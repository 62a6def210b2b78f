#include "library/app/crop_app/crop_margins.h"

#include <algorithm>
#include <limits>

QString cropEdgeTitle(CropEdge edge)
{
    switch (edge) {
    case CropEdge::left:
        return QStringLiteral("Left");
    case CropEdge::right:
        return QStringLiteral("Right");
    case CropEdge::top:
        return QStringLiteral("Top");
    case CropEdge::bottom:
        return QStringLiteral("Bottom");
    }
    return {};
}

QSize CropMargins::croppedSize(QSize mediaSize) const
{
    return {mediaSize.width() - (*this)[CropEdge::left] - (*this)[CropEdge::right],
            mediaSize.height() - (*this)[CropEdge::top] - (*this)[CropEdge::bottom]};
}

std::optional<int> cropMaxValue(CropEdge edge, const CropMargins &margins, std::optional<QSize> mediaSize)
{
    if (!mediaSize)
        return std::nullopt;
    switch (edge) {
    case CropEdge::left:
        return mediaSize->width() - margins[CropEdge::right] - 1;
    case CropEdge::right:
        return mediaSize->width() - margins[CropEdge::left] - 1;
    case CropEdge::top:
        return mediaSize->height() - margins[CropEdge::bottom] - 1;
    case CropEdge::bottom:
        return mediaSize->height() - margins[CropEdge::top] - 1;
    }
    return std::nullopt;
}

int marginFromText(const QString &text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Only a run of digits too long for 64 bits fails here: it is a very large number, not zero.
    if (!ok)
        return std::numeric_limits<int>::max();
    return int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

int clampMargin(qint64 value, std::optional<int> maxValue)
{
    qint64 clamped = std::max<qint64>(value, 0);
    if (maxValue)
        clamped = std::min<qint64>(clamped, std::max(*maxValue, 0));
    return int(std::min<qint64>(clamped, std::numeric_limits<int>::max()));
}
