/*
 * Draws one named icon through icons::paint, in its own colour or else the label colour, which
 * drops to 0.35 when disabled. Mouse events pass through it.
 */
#include "library/elements/icon_view.h"

#include "library/elements/appearance.h"
#include "library/elements/icons.h"

#include <QPainter>

IconView::IconView(const QString &name, qreal size, QWidget *parent) : QWidget(parent), _name(name), _size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The size is fixed from sizeHint: a size of 13.5 gives 14×14.
    setFixedSize(sizeHint());
}

void IconView::setName(const QString &name)
{
    _name = name;
    update();
}

void IconView::setColor(std::optional<QColor> color)
{
    _color = color;
    update();
}

QSize IconView::sizeHint() const
{
    return QSize(qCeil(_size), qCeil(_size));
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = _color.value_or(labelColor(isEnabled() ? 1.0 : 0.35));
    icons::paint(painter, rect(), _name, _size, color);
}
