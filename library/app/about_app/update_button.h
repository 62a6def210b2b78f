#pragma once

#include "library/utils/observable.h"

#include <QWidget>

#include <functional>

class GlassButton;

// The About screen's update button, rebuilt whenever a check starts or ends: an inactive "Checking..." with a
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
    QWidget *_content = nullptr;
    GlassButton *_button = nullptr;
    ListenerId _checkingListener;
    ListenerId _availableListener;
    ListenerId _errorListener;
};
