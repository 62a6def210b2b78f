#pragma once

#include "library/utils/observable.h"

#include <QWidget>

#include <functional>

class GlassButton;

// The About screen's update button, redrawn whenever a check starts or ends: an inactive "Checking..." with a
// spinner while the updater checks; otherwise "Update Available" or "Check for Updates →", which runs `check`.
class UpdateButton : public QWidget
{
    Q_OBJECT
public:
    enum class Look { checking, updateAvailable, checkForUpdates };

    explicit UpdateButton(std::function<void()> check, QWidget *parent = nullptr);
    ~UpdateButton() override;

    Look look() const { return _look; }
    QString title() const;
    // The button of the two pressable looks; none while checking.
    GlassButton *button() const { return _button; }

private:
    void rebuild();

    std::function<void()> _check;
    Look _look = Look::checkForUpdates;
    // All three looks exist from the start, so that their place in the Tab order never changes.
    QWidget *_checking;
    GlassButton *_updateAvailable;
    GlassButton *_checkForUpdates;
    GlassButton *_button = nullptr;
    bool _focusWhenDone = false;
    ListenerId _checkingListener;
    ListenerId _availableListener;
    ListenerId _errorListener;
};
