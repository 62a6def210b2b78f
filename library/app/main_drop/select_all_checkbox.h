#pragma once

#include <QWidget>

#include <functional>

// The header's select-all box: on, off or mixed. A click asks for all (from off or mixed) or for none (from on).
class SelectAllCheckbox : public QWidget
{
    Q_OBJECT
public:
    explicit SelectAllCheckbox(std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    void setState(Qt::CheckState state);
    Qt::CheckState state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void(bool)> _onChanged;
    Qt::CheckState _state = Qt::Unchecked;
};
