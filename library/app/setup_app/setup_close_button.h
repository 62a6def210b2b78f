#pragma once

#include <QAbstractButton>

// The small round button with a cross at the setup screen's top left, over a frosted backdrop.
class SetupCloseButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int diameter = 22;

    explicit SetupCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _hovered = false;
};
