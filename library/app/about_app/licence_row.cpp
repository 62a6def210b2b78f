#include "library/app/about_app/licence_row.h"

#include "library/elements/appearance.h"

#include <QPainter>

LicenceRow::LicenceRow(const Package &package, QWidget *parent) : PlainButton(parent), _package(package)
{
    setObjectName(QStringLiteral("LicenceRow"));
    setText(package.name);
    setAccessibleName(package.name + QStringLiteral(" ") + package.version);
    setAccessibleDescription(QStringLiteral("Shows the licence of ") + package.name);
    setFixedHeight(rowHeight);
    setMinimumWidth(120);
}

QColor LicenceRow::versionColor()
{
    return isDarkAppearance() ? QColor(152, 152, 157) : QColor(142, 142, 147);
}

void LicenceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isHovered() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(separatorColor(isDown() ? 0.1 : 0.05));
        painter.drawRoundedRect(bounds, 8, 8);
    }
    QFont name;
    name.setPixelSize(13);
    name.setBold(true);
    QFont version;
    version.setPixelSize(11);
    const QRectF text = bounds.adjusted(12, 6, -12, -6);
    painter.setFont(name);
    painter.setPen(labelColor());
    painter.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2),
                     Qt::AlignLeft | Qt::AlignBottom,
                     QFontMetrics(name).elidedText(_package.name, Qt::ElideRight, int(text.width())));
    painter.setFont(version);
    painter.setPen(versionColor());
    painter.drawText(QRectF(text.left(), text.center().y() + 1, text.width(), text.height() / 2),
                     Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(version).elidedText(_package.version, Qt::ElideRight, int(text.width())));
    paintFocusRing(painter, bounds, 8);
}
