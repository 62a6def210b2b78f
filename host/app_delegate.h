#pragma once

#include <QObject>

#include <memory>

class MainPanelWindow;
class PanelTriggers;

// Keeps the program alive with no visible window and owns the panel window for the life of the process.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // `appLibraryPath`: the app library to run; by default the one beside the executable.
    explicit AppDelegate(const QString &appLibraryPath = {});
    ~AppDelegate() override;

    MainPanelWindow *mainWindow() const { return _window.get(); }
    PanelTriggers *triggers() const { return _triggers.get(); }

    // A later start of the program asked for the panel: the same as the status menu's "Show".
    void showPanel();
    // The same as the status menu's "Hide".
    void hidePanel();
    // Pins absolute paths and web addresses into the shelf and shows it (from the command line).
    void pin(const QStringList &items);

private:
    std::unique_ptr<MainPanelWindow> _window;
    std::unique_ptr<PanelTriggers> _triggers;
};
