/*
 * Paints and drives a small button whose style comes from its Look and whose enabled state is just
 * whether it holds an action. Two tweens animate the hover amount and the press scale, repainting
 * on each step. Pointer, keyboard and accessibility presses all end in activate. The size is fixed
 * once at construction from the icon, title and spacing.
 */
#include "library/elements/glass_button.h"

#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"
#include "library/elements/focus_ring.h"
#include "library/elements/icons.h"
#include "library/elements/tween.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
QFont titleFont(qreal size)
{
    QFont font;
    font.setPixelSize(qRound(size));
    return font;
}
} // namespace

GlassButton::GlassButton(const QString &icon, const QString &title, std::function<void()> action, Look look,
                         QWidget *parent)
    : QWidget(parent), _icon(icon), _title(title), _action(std::move(action)), _look(look)
{
    setObjectName(QStringLiteral("GlassButton"));
    setFocusPolicy(Qt::TabFocus);
    accessibility::Control control;
    control.role = QAccessible::Button;
    control.name = [this] { return _title; };
    control.state = [this](QAccessible::State &state) {
        // A missing action reports disabled to assistive tools, while the widget itself stays
        // enabled.
        state.disabled = state.disabled || !_action;
        state.pressed = _pressed;
    };
    // An accessibility press goes through activate, so it follows the same no-action rule as a
    // click.
    control.press = [this] { activate(); };
    accessibility::describe(this, std::move(control));
    _hover = new Tween(this, 150, 0.0, [this] { update(); });
    _scale = new Tween(this, 100, 1.0, [this] { update(); });
    // Fixed from the icon and title given here; setIcon repaints but does not resize.
    setFixedSize(sizeHint());
    refreshEnabledLook();
}

GlassButton::~GlassButton() = default;

void GlassButton::setAction(std::function<void()> action)
{
    const bool had = bool(_action);
    _action = std::move(action);
    refreshEnabledLook();
    // Assistive tools are told only when an action appears or goes away, the one change that flips
    // disabled.
    if (had != bool(_action)) {
        QAccessible::State changed;
        changed.disabled = true;
        accessibility::announceStateChange(this, changed);
    }
}

void GlassButton::setIcon(const QString &icon)
{
    _icon = icon;
    update();
}

void GlassButton::refreshEnabledLook()
{
    // The widget stays enabled so that it can show its cursor; only presses are refused.
    setCursor(_action ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    if (!_action) {
        // Losing the action during a press or hover resets both, so the button does not stay
        // shrunk or lit.
        setPressed(false);
        _hovered = false;
        _hover->animateTo(0.0);
    }
    update();
}

QSize GlassButton::sizeHint() const
{
    const qreal pad = _look.spacing;
    qreal width = 2 * pad;
    if (!_icon.isEmpty())
        width += _look.iconSize;
    if (!_title.isEmpty()) {
        // With an icon, one pad separates it from the title; without one, two pads are added. With
        // default looks, an icon and a 30-wide title give 8 + 14 + 30 + 4 = 56.
        width += QFontMetricsF(titleFont(_look.titleSize)).horizontalAdvance(_title) + (_icon.isEmpty() ? 2 * pad : pad);
    }
    // The height is 22 with the defaults; the width never goes below the height, so an icon-only
    // button is square.
    const qreal height = qMax<qreal>(_look.iconSize, 14) + 2 * pad;
    return QSize(qCeil(qMax(width, height)), qCeil(height));
}

void GlassButton::enterEvent(QEnterEvent *)
{
    // Without an action the button does not light up; leaving always clears the hover.
    if (!_action)
        return;
    _hovered = true;
    _hover->animateTo(1.0);
}

void GlassButton::leaveEvent(QEvent *)
{
    _hovered = false;
    _hover->animateTo(0.0);
}

void GlassButton::setPressed(bool pressed)
{
    _pressed = pressed;
    _scale->animateTo(pressed ? 0.97 : 1.0);
}

void GlassButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_action)
        return;
    setPressed(true);
}

void GlassButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a press this button accepted is finished here, so a release after a refused press does
    // nothing.
    if (event->button() != Qt::LeftButton || !_pressed)
        return;
    setPressed(false);
    // Releasing outside the button cancels the press.
    if (rect().contains(event->position().toPoint()))
        activate();
}

void GlassButton::activate()
{
    if (!_action)
        return;
    // The action may replace or delete this button.
    const auto action = _action;
    action();
}

void GlassButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Activates on the press itself; auto-repeat is ignored so that holding Space triggers once.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GlassButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repainted so that the focus ring appears or disappears.
    update();
}

void GlassButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void GlassButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 0.5-wide hairline falls inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal scale = _scale->real();
    // Scaling about the centre shrinks the pressed button in place.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    const bool dark = isDarkAppearance();
    const qreal hover = _hover->real();
    QColor fill;
    if (_look.prominent) {
        fill = accentBlue(0.85 + 0.15 * hover);
    } else if (_look.plain) {
        fill = separatorColor(0.1 * hover);
    } else {
        // The frosted fill is white in both appearances: alpha 22 to 42 in dark and 150 to 240 in
        // light as hover goes from 0 to 1.
        fill = dark ? QColor(255, 255, 255, int(22 + 20 * hover)) : QColor(255, 255, 255, int(150 + 90 * hover));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, _look.cornerRadius, _look.cornerRadius);
    // A plain button shows its hairline only while hover is above zero.
    if (!_look.plain || hover > 0) {
        const qreal borderRadius = _look.borderRadius.value_or(_look.cornerRadius);
        const QColor border = dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20);
        painter.setPen(QPen(border, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, borderRadius, borderRadius);
    }

    // An explicit content colour wins, then white on the accent fill; otherwise the label colour,
    // dimmed to 0.35 without an action.
    const QColor content = _look.contentColor ? *_look.contentColor
                           : _look.prominent  ? QColor(Qt::white)
                                              : labelColor(_action ? 1.0 : 0.35);
    const qreal pad = _look.spacing;
    qreal x = bounds.left() + pad;
    if (!_title.isEmpty() && !_icon.isEmpty()) {
        // Icon and title stay together in the middle, also when the button is wider than they need.
        const qreal group = _look.iconSize + pad + QFontMetricsF(titleFont(_look.titleSize)).horizontalAdvance(_title);
        // Centres the icon and title as a group, but never starts left of the padding when the
        // group is wider than the button.
        x = qMax(x, bounds.center().x() - group / 2);
        icons::paint(painter, QRectF(x, bounds.top(), _look.iconSize, bounds.height()), _icon, _look.iconSize,
                     content);
        x += _look.iconSize + pad;
    } else if (!_icon.isEmpty()) {
        icons::paint(painter, bounds, _icon, _look.iconSize, content);
    }
    if (!_title.isEmpty()) {
        painter.setFont(titleFont(_look.titleSize));
        painter.setPen(content);
        const QRectF textRect = _icon.isEmpty() ? bounds : QRectF(x, bounds.top(), bounds.right() - x - pad,
                                                                  bounds.height());
        painter.drawText(textRect, _icon.isEmpty() ? Qt::AlignCenter : Qt::AlignVCenter | Qt::AlignLeft, _title);
    }
    if (focusRing::isShown(this)) {
        // The ring is drawn without the press scale, so it stays on the widget's edge while the
        // button shrinks.
        painter.resetTransform();
        focusRing::paint(painter, QRectF(rect()), _look.cornerRadius);
    }
}
