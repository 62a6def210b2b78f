/*
 * A round sidebar button whose face animates fill, ring, icon scale, icon opacity and press scale
 * through Tweens, toward targets derived from the selected and highlighted flags. The inner Face
 * handles the pointer: enter and leave set highlight, and a left press then release inside taps.
 * The Face sits inside a DropTarget whose drag callbacks also drive highlight and forward dropped
 * items to onDrop. Keys and accessibility presses tap too.
 */
#include "library/elements/side_button.h"

#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"
#include "library/elements/focus_ring.h"
#include "library/elements/drop_target.h"
#include "library/elements/icons.h"
#include "library/elements/tween.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class SideButton::Face : public QWidget
{
public:
    explicit Face(SideButton *owner) : QWidget(owner), _owner(owner)
    {
        setFixedSize(diameter, diameter);
        setObjectName(QStringLiteral("SideButtonFace"));
    }

protected:
    // Highlight changes also fire the tooltip show and hide callbacks.
    void enterEvent(QEnterEvent *) override { _owner->setHighlighted(true); }
    void leaveEvent(QEvent *) override { _owner->setHighlighted(false); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            _pressedAt = event->globalPosition();
            _owner->setPressed(true);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Past the desktop's drag distance the press moves the panel (the move goes on to the background) and is
        // no longer a click.
        if (_owner->_pressed &&
            (event->globalPosition() - _pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // Example: with a drag distance of 10, moving 4 right and 3 down (7) keeps the press.
        // Beyond that it is cancelled and every later move goes to the parent.
        if (_owner->_pressed)
            _owner->setPressed(false);
        event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press already cancelled by dragging ends without a tap.
        if (event->button() != Qt::LeftButton || !_owner->_pressed)
            return;
        _owner->setPressed(false);
        // Releasing outside the face cancels the tap.
        if (rect().contains(event->position().toPoint()))
            _owner->tap();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The press scale is applied about the centre, and the icon scale is composed on top.
        // Example: 0.9 pressed times 1.2 highlighted draws the icon at 1.08.
        const qreal press = _owner->_pressScale->real();
        painter.translate(centre);
        painter.scale(press, press);
        painter.translate(-centre);

        const QRectF circle = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_owner->_fill->color());
        painter.drawEllipse(circle);
        const QColor ring = _owner->_ring->color();
        // The ring is stroked only while it has some alpha.
        if (ring.alpha() > 0) {
            painter.setPen(QPen(ring, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        }

        const qreal scale = _owner->_iconScale->real();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        QColor color = _owner->_config.selected ? accentBlue() : labelColor();
        // The tween's opacity multiplies the colour's own alpha: 0.8 when idle.
        color.setAlphaF(float(color.alphaF() * _owner->_iconOpacity->real()));
        // icons::paint reads the scaled transform, so an enlarged icon is rasterised sharper.
        icons::paint(painter, rect(), _owner->_config.icon, 20, color);
        if (focusRing::isShown(_owner)) {
            // The transform is reset so the focus ring is not scaled with the press or the icon.
            painter.resetTransform();
            QPainterPath ring;
            ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            focusRing::paint(painter, ring);
        }
    }

private:
    SideButton *_owner;
    QPointF _pressedAt;
};

SideButton::SideButton(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config))
{
    setObjectName(QStringLiteral("SideButton:") + _config.name);
    setFocusPolicy(Qt::TabFocus);
    accessibility::Control control;
    control.role = QAccessible::Button;
    control.state = [this](QAccessible::State &state) {
        state.checkable = true;
        state.checked = _config.selected;
        state.pressed = _pressed;
    };
    control.press = [this] { tap(); };
    accessibility::describe(this, std::move(control));
    // The accessible name falls back to the config name when the title is empty.
    setAccessibleName(_config.title.isEmpty() ? _config.name : _config.title);
    setAccessibleDescription(_config.description);
    // Each tween's callback repaints the face.
    _fill = new Tween(this, 400, QColor(Qt::transparent), [this] { _face->update(); });
    _ring = new Tween(this, 400, QColor(Qt::transparent), [this] { _face->update(); });
    _iconScale = new Tween(this, 600, 1.0, [this] { _face->update(); });
    _iconOpacity = new Tween(this, 600, 0.8, [this] { _face->update(); });
    _pressScale = new Tween(this, 100, 1.0, [this] { _face->update(); });

    _face = new Face(this);
    DropTarget::Callbacks callbacks;
    callbacks.onDragPerform = [this](const QStringList &items) {
        if (_config.onDrop)
            _config.onDrop(items);
    };
    callbacks.onDragEnter = [this](QPointF) { setHighlighted(true); };
    callbacks.onDragExited = [this] { setHighlighted(false); };
    callbacks.onDragConclude = [this] { setHighlighted(false); };
    callbacks.onDragSessionEnded = [this](DropOperation) { setHighlighted(false); };
    // The face lives inside the drop target, whose id is derived from the button name.
    _dropTarget = new DropTarget(QStringLiteral("side-button-") + _config.name, _face, callbacks, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_dropTarget);
    setFixedSize(diameter, diameter);
    refreshLook();
    // The first look is drawn as it is, not animated in.
    _fill->jumpTo(targetFill());
    _ring->jumpTo(targetRing());
    _iconScale->jumpTo(_iconScale->target());
    _iconOpacity->jumpTo(_iconOpacity->target());
}

SideButton::~SideButton() = default;

void SideButton::setSelected(bool selected)
{
    // Unchanged selection returns early. Otherwise the look animates and a checked-state change is
    // announced.
    if (_config.selected == selected)
        return;
    _config.selected = selected;
    refreshLook();
    QAccessible::State changed;
    changed.checked = true;
    accessibility::announceStateChange(this, changed);
}

// The callable is copied to a local first, so it stays alive even if the call destroys this
// button.
void SideButton::tap()
{
    // The tap may rebuild the sidebar around this button.
    if (const auto onTap = _config.onTap)
        onTap();
}

void SideButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is ignored, so a held key taps once.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SideButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus ring is painted by the face, so the face must repaint when focus changes.
    _face->update();
}

void SideButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    _face->update();
}

void SideButton::setHighlighted(bool highlighted)
{
    // Tooltip callbacks fire only on real transitions.
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    if (highlighted && _config.onTooltipShow)
        _config.onTooltipShow(_config.description);
    if (!highlighted && _config.onTooltipHide)
        _config.onTooltipHide();
    refreshLook();
}

void SideButton::setPressed(bool pressed)
{
    // There is no early return; each call re-targets the press scale, to 0.9 when pressed and 1.0
    // when released.
    _pressed = pressed;
    _pressScale->animateTo(pressed ? 0.9 : 1.0);
}

QColor SideButton::targetFill() const
{
    // The checks run in this order. Highlighted and selected gives a strong accent; highlighted
    // alone gives a separator fill; selected alone gives a faint accent; otherwise the fill is
    // transparent.
    if (_highlighted && _config.selected)
        return accentBlue(0.4);
    if (_highlighted)
        return separatorColor();
    if (_config.selected)
        return accentBlue(0.2);
    return QColor(Qt::transparent);
}

QColor SideButton::targetRing() const
{
    // Selection always shows the accent ring. Hovering an unselected button removes the ring, and
    // an idle one gets a separator ring.
    if (_config.selected)
        return accentBlue();
    if (_highlighted)
        return QColor(Qt::transparent);
    return separatorColor();
}

void SideButton::refreshLook()
{
    _fill->animateTo(targetFill());
    _ring->animateTo(targetRing());
    // The icon grows to 1.2 when highlighted and 1.1 when selected. Opacity is full only while
    // highlighted.
    _iconScale->animateTo(_highlighted ? 1.2 : (_config.selected ? 1.1 : 1.0));
    _iconOpacity->animateTo(_highlighted ? 1.0 : 0.8);
}
