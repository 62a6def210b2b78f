/*
 * Draws a rounded card with a header of symbol and title above a content layout that subclasses
 * fill. Everything is inset by shadowRoom on each side, so the shadow painted around the panel
 * stays inside the widget. Entering and leaving emit hoverChanged with the card's id; setHovered
 * stores the state and repaints, and paintEvent takes shadow() anew on each paint.
 */
#include "host/settings_window/settings_card.h"

#include "host/settings_window/symbol_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int padding = 16;
} // namespace

SettingsCard::SettingsCard(QString id, const QString &title, const QString &symbol, settingsPalette::Tint tint,
                           QWidget *parent)
    : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("card_") + _id);
    setAccessibleName(title);
    // Gives the card hover events and a repaint when the mouse enters or leaves.
    setAttribute(Qt::WA_Hover);

    auto *outer = new QVBoxLayout(this);
    const int room = shadowRoom;
    // Content sits `padding` inside the panel that panelRect returns.
    outer->setContentsMargins(room + padding, room + padding, room + padding, room + padding);
    outer->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SymbolTile(symbol, tint, 16, 32, this));
    _title = new QLabel(title, this);
    QFont font = _title->font();
    font.setPixelSize(20);
    font.setBold(true);
    _title->setFont(font);
    header->addWidget(_title, 1);
    outer->addLayout(header);

    _content = new QVBoxLayout;
    _content->setSpacing(12);
    outer->addLayout(_content);
}

QString SettingsCard::title() const
{
    return _title->text();
}

QRect SettingsCard::panelRect() const
{
    return rect().adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
}

void SettingsCard::setHovered(bool hovered)
{
    // An unchanged state causes no repaint.
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    update();
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(panelRect());
    const Shadow current = shadow();

    // A soft shadow: rings of falling opacity around the panel, moved down by the offset.
    painter.setPen(Qt::NoPen);
    // One ring per unit of radius, rounded up: a radius of 5.5 gives 6 rings.
    const int steps = qCeil(current.radius);
    // Widest ring first, so each narrower one paints over it and the shadow darkens toward the
    // panel.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = i;
        const qreal weight = (1.0 - qreal(i - 1) / steps);
        QColor ring(0, 0, 0);
        // Weight squared makes the fall-off steep: with 4 steps and opacity 0.2, the innermost
        // ring gets 0.2 × 1 / 4 × 2.2 = 0.11 and the widest 0.2 × 0.0625 / 4 × 2.2 ≈ 0.007.
        ring.setAlphaF(float(current.opacity * weight * weight / steps * 2.2));
        painter.setBrush(ring);
        // Each ring grows by half its spread on every side, its corners grow with it, and it is
        // moved down by the offset.
        painter.drawRoundedRect(panel.translated(0, current.offset).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                cornerRadius + spread / 2, cornerRadius + spread / 2);
    }

    painter.setBrush(settingsPalette::cardBackground());
    painter.drawRoundedRect(panel, cornerRadius, cornerRadius);
    // A hairline keeps the card apart from the window where its shadow is faint (dark appearance).
    QColor edge = settingsPalette::primaryText();
    edge.setAlphaF(0.08f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset half a pixel, so the 1-pixel pen falls on pixel centres and stays sharp.
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void SettingsCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The base handler runs before the signal goes out.
    Q_EMIT hoverChanged(_id, true);
}

void SettingsCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(_id, false);
}
