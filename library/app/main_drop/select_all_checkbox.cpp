#include "library/app/main_drop/select_all_checkbox.h"

#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"
#include "library/elements/focus_ring.h"
#include "library/elements/icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SelectAllCheckbox::SelectAllCheckbox(std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SelectAllCheckbox"));
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    accessibility::Control control;
    control.role = QAccessible::CheckBox;
    control.state = [this](QAccessible::State &state) { accessibility::setCheckState(state, _state); };
    control.press = [this] { toggle(); };
    accessibility::describe(this, std::move(control));
    setAccessibleName(QStringLiteral("Select All"));
}

void SelectAllCheckbox::setState(Qt::CheckState state)
{
    if (state == _state)
        return;
    _state = state;
    update();
    QAccessible::State changed;
    changed.checked = true;
    changed.checkStateMixed = true;
    accessibility::announceStateChange(this, changed);
}

void SelectAllCheckbox::toggle()
{
    if (_onChanged)
        _onChanged(_state != Qt::Checked);
}

void SelectAllCheckbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectAllCheckbox::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void SelectAllCheckbox::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void SelectAllCheckbox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SelectAllCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    toggle();
}

void SelectAllCheckbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QRectF(rect()).center().x() - 7, QRectF(rect()).center().y() - 7, 14, 14);
    if (focusRing::isShown(this))
        focusRing::paint(painter, box.adjusted(-3, -3, 3, 3), 5.5);
    if (_state == Qt::Unchecked) {
        painter.setPen(QPen(labelColor(0.35), 1));
        painter.setBrush(isDarkAppearance() ? QColor(255, 255, 255, 20) : QColor(255, 255, 255, 200));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentBlue());
    painter.drawRoundedRect(box, 3.5, 3.5);
    icons::paint(painter, box, QString::fromLatin1(_state == Qt::Checked ? icons::check : icons::mixed), 12,
                 QColor(Qt::white));
}
