/*
 * Renders symbols from bundled SVG sources in a requested colour and paints them, optionally on a
 * tinted tile. Each source is read from resources once per name and cached, failures included.
 * Each call writes the colour into a copy of the text, renders it at device pixels, and returns a
 * pixmap tagged with the device pixel ratio. SymbolTile reads its tint at each paint and asks for
 * the symbol again.
 */
#include "host/settings_window/symbol_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace symbols {

QPixmap pixmap(const QString &name, qreal size, const QColor &color, qreal devicePixelRatio)
{
    // The set strokes its shapes in "currentColor": naming the colour in the source tints the whole symbol.
    static QHash<QString, QByteArray> sources;
    auto source = sources.find(name);
    if (source == sources.end()) {
        QFile file(QStringLiteral(":/assets/icons/%1.svg").arg(name));
        source = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    if (source->isEmpty())
        return {};
    QByteArray svg = *source;
    // The hex form has no alpha; the colour's alpha is applied as painter opacity below.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Rendered at device pixels: size 16 at ratio 1.5 gives a 24-pixel square, drawn back at 16
    // logical units.
    const int pixels = qCeil(size * devicePixelRatio);
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace symbols

SymbolTile::SymbolTile(QString symbol, settingsPalette::Tint tint, qreal symbolSize, int tileSize, QWidget *parent)
    : QWidget(parent), _symbol(std::move(symbol)), _tint(tint), _symbolSize(symbolSize), _tileSize(tileSize)
{
    // With no tile, the widget is the symbol's size rounded up.
    const int side = tileSize > 0 ? tileSize : qCeil(symbolSize);
    setFixedSize(side, side);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor SymbolTile::color() const
{
    return settingsPalette::tint(_tint);
}

void SymbolTile::setTint(settingsPalette::Tint tint)
{
    _tint = tint;
    update();
}

void SymbolTile::setCircular(bool circular)
{
    _circular = circular;
    update();
}

void SymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor symbolColor = color();
    if (_tileSize > 0) {
        QColor wash = symbolColor;
        wash.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        // A circle uses half the side as its radius; a rounded square uses a quarter, e.g. 7 for a
        // 28-pixel tile.
        const qreal radius = _circular ? _tileSize / 2.0 : _tileSize * 0.25;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    const QPixmap icon = symbols::pixmap(_symbol, _symbolSize, symbolColor, devicePixelRatioF());
    // The symbol is centred in the widget whatever the tile size.
    const QRectF target(width() / 2.0 - _symbolSize / 2, height() / 2.0 - _symbolSize / 2, _symbolSize, _symbolSize);
    painter.drawPixmap(target, icon, QRectF(icon.rect()));
}
