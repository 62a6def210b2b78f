#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QWidget;
class WindowPlacement;

// Moves the panel with the pointer while the button of the press that asked for it stays down. Where the window
// manager offers moving windows it does the move (once per press, and only while the button is still down: a move
// it started after the release would follow the pointer until the next click); elsewhere the panel follows the
// pointer itself. Either way the move ends with the release.
class PanelMover : public QObject
{
    Q_OBJECT
public:
    PanelMover(QWidget &window, WindowPlacement &placement);

    // A request to move: ignored while a move runs and once the button is up.
    void start();
    bool isMoving() const { return _kind != Kind::none; }

    static constexpr auto unsupportedLine = "The window manager does not offer moving the panel";

Q_SIGNALS:
    void moveEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { none, system, own };

    void watch();
    void follow(QPoint pointer);
    void finish();

    QWidget &_window;
    WindowPlacement &_placement;
    Kind _kind = Kind::none;
    QPoint _grab; // the pointer's offset from the window's top-left corner
    QRect _lastFrame;
    QTimer _watch;
    bool _unsupportedLogged = false;
};
