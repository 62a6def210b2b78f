#include "host/tray_icon_image.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace trayIconImage {
namespace {

// Trays differ in size (16 to 48 pixels); drawing each size from the source keeps the glyph sharp.
constexpr int renderedSizes[] = {pointSize, 22, 24, 32, 36, 48};

QColor glyphColour()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QPixmap shapeAt(const QImage &source, int size)
{
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, size, size), source);
    // Keep the alpha of the drawing and replace every colour with the glyph colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(canvas.rect(), glyphColour());
    painter.end();
    return QPixmap::fromImage(canvas);
}

QIcon lettersIcon()
{
    QIcon icon;
    for (int size : renderedSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 9 / 16);
        painter.setFont(font);
        painter.setPen(glyphColour());
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("DN"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon templateIcon(const QImage &source)
{
    QIcon icon;
    for (int size : renderedSizes)
        icon.addPixmap(shapeAt(source, size));
    return icon;
}

Loaded load()
{
    QFile bundled(QStringLiteral(":/assets/images/tray_icon.png"));
    if (bundled.open(QIODevice::ReadOnly)) {
        const QImage image = QImage::fromData(bundled.readAll(), "PNG");
        if (!image.isNull())
            return {templateIcon(image), QStringLiteral("[SETTINGS] Status item button image loaded from bundle")};
    }
    const QIcon themed = QIcon::fromTheme(QStringLiteral("dropnest"));
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(48).toImage();
        if (!image.isNull())
            return {templateIcon(image), QStringLiteral("[SETTINGS] Status item button image set from assets")};
    }
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!generic.isNull())
        return {generic, QStringLiteral("[SETTINGS] Status item button set to system symbol")};
    return {lettersIcon(), QStringLiteral("[SETTINGS] Status item button set to text fallback")};
}

} // namespace trayIconImage
