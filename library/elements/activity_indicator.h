#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A small spinner: an arc that turns once a second while the widget is shown.
class ActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityIndicator(qreal size, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal _size;
    QVariantAnimation _turn;
};
