#include "library/app/main_drop/select_all_checkbox.h"

#include "library/elements/appearance.h"
#include "library/elements/icons.h"

#include <QMouseEvent>
#include <QPainter>

SelectAllCheckbox::SelectAllCheckbox(std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SelectAllCheckbox"));
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
}

void SelectAllCheckbox::setState(Qt::CheckState state)
{
    if (state == _state)
        return;
    _state = state;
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
    if (_onChanged)
        _onChanged(_state != Qt::Checked);
}

void SelectAllCheckbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QRectF(rect()).center().x() - 7, QRectF(rect()).center().y() - 7, 14, 14);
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
