#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// One icon of the interface's set, drawn in the label colour (or a colour of its own) at `size` points.
class IconView : public QWidget
{
    Q_OBJECT
public:
    IconView(const QString &name, qreal size, QWidget *parent = nullptr);

    void setName(const QString &name);
    const QString &name() const { return _name; }
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    qreal _size;
    std::optional<QColor> _color;
};
