#pragma once

#include <QWidget>

#include <functional>

// The header's select-all box: on, off or mixed. A click, or Space once Tab has reached it, asks for all (from off
// or mixed) or for none (from on). To a screen reader it is the check box "Select All".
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
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void toggle();

    std::function<void(bool)> _onChanged;
    Qt::CheckState _state = Qt::Unchecked;
};
