#pragma once

#include <QObject>

#include <memory>

class MainPanelWindow;

// Keeps the program alive with no visible window and owns the panel window for the life of the process.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    MainPanelWindow *mainWindow() const { return _window.get(); }

private:
    std::unique_ptr<MainPanelWindow> _window;
};
