#pragma once

#include "library/utils/observable.h"

#include <QWidget>

class SetupCloseButton;

// The full-window tool setup screen: a drag strip along the top, a close button at the top left, and in the
// centre the view the setup state calls for. Rebuilt whenever `setupStep`, `setupSuccess` or `setupError` changes.
class SetupApp : public QWidget
{
    Q_OBJECT
public:
    enum class View { running, failedAtStep, failed, done, welcome };

    static constexpr int dragStripHeight = 36;
    static constexpr int closeInset = 10;

    explicit SetupApp(QWidget *parent = nullptr);
    ~SetupApp() override;

    // The view the current state calls for, checked in the order the screen checks them.
    static View viewForState();
    View view() const { return _view; }
    QWidget *centreView() const { return _centre; }
    SetupCloseButton *closeButton() const { return _close; }

    // The screen's actions, as its buttons run them.
    static void close();
    static void cancelSetup();
    static void startSetup();
    // Opens a web address in the default browser; a refusal is noted on the console.
    static void openAddress(const QString &address);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    View _view = View::welcome;
    QWidget *_centre = nullptr;
    SetupCloseButton *_close;
    bool _dragging = false;
    bool _rebuilding = false;
    ListenerId _stepListener;
    ListenerId _successListener;
    ListenerId _errorListener;
};
