#include "host/settings_window/debug_button.h"

#include "host/settings_window/symbol_icon.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

DebugButton::DebugButton(const Spec &spec, QWidget *parent) : QPushButton(parent), _spec(spec)
{
    setObjectName(QStringLiteral("debugButton"));
    setAccessibleName(spec.title);
    setAccessibleDescription(spec.description);
    setToolTip(spec.description);
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(118);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(6);
    _symbol = new SymbolTile(spec.symbol, spec.isDestructive ? settingsPalette::Tint::red : spec.tint, 20, 40, this);
    _symbol->setCircular(true);
    column->addWidget(_symbol, 0, Qt::AlignHCenter);

    _title = new QLabel(spec.title, this);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    _title->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);

    auto *description = new QLabel(spec.description, this);
    QFont descriptionFont = description->font();
    descriptionFont.setPixelSize(11);
    description->setFont(descriptionFont);
    description->setAlignment(Qt::AlignCenter);
    settingsPalette::markSecondary(description);
    column->addWidget(description);

    for (QLabel *label : {_title, description})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTitleColor();
}

QColor DebugButton::symbolColor() const
{
    return _symbol->color();
}

void DebugButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyTitleColor();
}

void DebugButton::applyTitleColor()
{
    // The title of a destructive tile is red in either appearance.
    if (!_spec.isDestructive)
        return;
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, settingsPalette::tint(settingsPalette::Tint::red));
    _title->setPalette(palette);
}

void DebugButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = settingsPalette::primaryText();
    fill.setAlphaF(isDown() ? 0.12f : underMouse() ? 0.08f : 0.04f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(tile, 10, 10);
    if (hasFocus()) {
        QColor ring = settingsPalette::tint(settingsPalette::Tint::blue);
        ring.setAlphaF(0.7f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 9, 9);
    }
}
