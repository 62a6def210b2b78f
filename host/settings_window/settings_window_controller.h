#pragma once

#include <QObject>
#include <QPointer>

class SettingsWindow;

// Opens the settings window, one at a time: a request while it is open brings it to the front, and a closed
// window is never reused.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    explicit SettingsWindowController(QObject *parent = nullptr);
    ~SettingsWindowController() override;

    void showSettingsWindow();
    // The window last opened, while it exists.
    SettingsWindow *window() const;

private:
    QPointer<SettingsWindow> _window;
};
