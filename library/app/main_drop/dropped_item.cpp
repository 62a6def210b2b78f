/*
 * Paints one shelf item in list or grid form, and answers what the painting needs: whether the
 * item is an address, whether it is incompatible with the current app mode, its shown name and its
 * size text. paint picks the form from displayMode. Both forms blend toward the accent or white by
 * selectedProgress, draw a link glyph for addresses and the file image otherwise, and elide the
 * name to fit. The static rect helpers depend only on the cell rectangle.
 */
#include "library/app/main_drop/dropped_item.h"

#include "library/utils/utils.h"
#include "library/elements/appearance.h"
#include "library/elements/file_image.h"
#include "library/elements/icons.h"

#include <QFileInfo>
#include <QPainter>

namespace {
QFont itemFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}

// Blends each channel linearly, alpha included, and t is not clamped. At t = 0 the result is from,
// at t = 1 it is to. At t = 0.5 between black and white it is grey (0.5, 0.5, 0.5).
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
} // namespace

bool DroppedItem::isUrlItem() const
{
    return isUrl(item);
}

bool DroppedItem::isDisabled() const
{
    return !isFileCompatible(appMode, item);
}

// A path shows the text after its last '/', so "/a/b/c.txt" gives "c.txt". A string with no slash
// is shown whole, and one ending in '/' gives an empty name.
QString DroppedItem::name() const
{
    if (isUrlItem())
        return item;
    const qsizetype slash = item.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? item : item.mid(slash + 1);
}

// Returns empty for addresses, missing paths and anything that is not a regular file, such as a
// folder. List rows then draw no size column.
QString DroppedItem::sizeTextFor(const QString &item)
{
    if (isUrl(item))
        return {};
    const QFileInfo info(item);
    if (!info.exists() || !info.isFile())
        return {};
    return formatFileSize(info.size());
}

// The icon square sits 3 px below the cell top and is centred horizontally.
QRectF DroppedItem::gridIconRect(const QRectF &cell)
{
    const qreal top = cell.top() + 3;
    return QRectF(cell.center().x() - gridIconBox / 2, top, gridIconBox, gridIconBox);
}

// The width is capped at nameBoxWidth and at cell width minus 4, so a 60 px cell gives at most 56.
// The box sits 4 px above the cell bottom.
QRectF DroppedItem::gridNameRect(const QRectF &cell)
{
    const qreal width = qMin(nameBoxWidth, cell.width() - 4);
    return QRectF(cell.center().x() - width / 2, cell.bottom() - nameBoxHeight - 4, width, nameBoxHeight);
}

void DroppedItem::paint(QPainter &painter, const QRectF &rect) const
{
    if (displayMode == DisplayMode::list)
        paintList(painter, rect);
    else
        paintGrid(painter, rect);
}

void DroppedItem::paintList(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The selection fill fades in with selectedProgress and is inset 4 px on each side.
    if (selectedProgress > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentBlue(selectedProgress));
        painter.drawRoundedRect(rect.adjusted(4, 0.5, -4, -0.5), 5, 5);
    }

    const QRectF content = rect.adjusted(8, 4, -8, -4);
    const QRectF iconRect(content.left(), content.center().y() - listIcon / 2, listIcon, listIcon);
    // Text moves from the label colour toward white as selection completes, so it stays readable
    // on the blue fill.
    const QColor text = mix(labelColor(), QColor(Qt::white), selectedProgress);
    if (isUrlItem())
        icons::paint(painter, iconRect, QString::fromLatin1(icons::link), listIcon, text);
    else
        paintFileImage(painter, iconRect, item, spinnerPhase);

    painter.setFont(itemFont(12));
    const QFontMetricsF metrics(painter.font());
    qreal right = content.right();
    // The size is right-aligned at half the text's alpha. Its width plus an 8 px gap is then taken
    // from the name's space, and the name width is clamped at 0 in narrow rows.
    if (!sizeText.isEmpty()) {
        const qreal sizeWidth = metrics.horizontalAdvance(sizeText);
        QColor sizeColor = text;
        sizeColor.setAlphaF(sizeColor.alphaF() * 0.5f);
        painter.setPen(sizeColor);
        painter.drawText(QRectF(right - sizeWidth, content.top(), sizeWidth, content.height()),
                         Qt::AlignRight | Qt::AlignVCenter, sizeText);
        right -= sizeWidth + 8;
    }
    const QRectF nameRect(iconRect.right() + 8, content.top(), qMax<qreal>(0, right - iconRect.right() - 8),
                          content.height());
    painter.setPen(text);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(name(), Qt::ElideRight, nameRect.width()));

    // A grey overlay covers the whole row while the section is hovered.
    if (sectionHovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemGrey(0.2));
        painter.drawRect(rect);
    }
    painter.restore();
}

void DroppedItem::paintGrid(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF button = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill is transparent unless the pointer is over the item, then blended toward the accent
    // by selectedProgress.
    QColor fill = pointerOver ? separatorColor(0.08) : QColor(0, 0, 0, 0);
    fill = mix(fill, accentBlue(), selectedProgress);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(button, 4, 4);

    const bool disabled = isDisabled();
    // Incompatible items draw icon and name at 20% opacity. Opacity is reset before the red badge,
    // so the badge paints fully opaque over the icon.
    if (disabled)
        painter.setOpacity(0.2);
    const QRectF iconBox = gridIconRect(rect);
    if (isUrlItem()) {
        // The link glyph is scaled by gridIconBox / 62, so a 62 px box gives a 48 px glyph.
        const qreal scale = gridIconBox / 62;
        const QColor linkColor = mix(labelColor(), QColor(Qt::white), selectedProgress);
        icons::paint(painter, iconBox, QString::fromLatin1(icons::link), 48 * scale, linkColor);
    } else {
        paintFileImage(painter, iconBox, item, spinnerPhase);
    }
    const QRectF nameRect = gridNameRect(rect);
    painter.setFont(itemFont(11));
    painter.setPen(mix(labelColor(), QColor(Qt::white), selectedProgress));
    const QFontMetricsF metrics(painter.font());
    painter.drawText(nameRect, Qt::AlignCenter, metrics.elidedText(name(), Qt::ElideMiddle, nameRect.width()));
    painter.setOpacity(1.0);

    if (disabled)
        icons::paint(painter, iconBox, QString::fromLatin1(icons::incompatible), 24, systemRed());
    painter.restore();
}
