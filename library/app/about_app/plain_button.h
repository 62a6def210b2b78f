#pragma once

#include <QAbstractButton>

// A button its subclass draws: reached with Tab, pressed with Space or Enter, with a focus ring drawn by
// `paintFocusRing` where the subclass wants it.
class PlainButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PlainButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool isHovered() const { return _hovered; }
    void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const;

private:
    bool _hovered = false;
};
