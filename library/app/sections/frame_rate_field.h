#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// The arithmetic of changing the frame rate by dragging vertically: 400 points span the whole range, upward
// raises it. When the change would leave the range, the start is taken afresh from where the rate is now.
class FrameRateDrag
{
public:
    static constexpr double pointsForFullRange = 400;

    void begin(int rate, double y);
    // The rate for the pointer at `y`, given the rate now shown.
    int move(double y, int currentRate);

private:
    int _startRate = 0;
    double _startY = 0;
};

// "GIF framerate", a digits-only field (1 to 60) and "FPS". Typing anything else puts the current rate back;
// dragging up or down on the row changes it. The rate itself belongs to the panel: `onChanged` reports each new
// one and `setRate` shows it.
class FrameRateField : public QWidget
{
    Q_OBJECT
public:
    FrameRateField(int rate, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    void setRate(int rate);
    int rate() const { return _rate; }
    QLineEdit *field() const { return _field; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitText();
    void change(int rate);

    int _rate;
    std::function<void(int)> _onChanged;
    QLineEdit *_field;
    QLabel *_title;
    QLabel *_unit;
    FrameRateDrag _drag;
    bool _dragging = false;
};
