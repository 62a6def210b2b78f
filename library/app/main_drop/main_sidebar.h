#pragma once

#include "library/state.h"

#include <QWidget>

#include <functional>

class SideButton;

// The mode sidebar: four round buttons (pin, minify, archive, misc), 8 points apart, each a drop target too.
class MainSidebar : public QWidget
{
    Q_OBJECT
public:
    using ModeChange = std::function<QCoro::Task<>(AppMode mode, bool force)>;

    MainSidebar(ModeChange onModeChanged, std::function<void(const QString &)> onTooltipShow,
                std::function<void()> onTooltipHide, QWidget *parent = nullptr);
    ~MainSidebar() override;

    static constexpr int spacing = 8;

    const QList<SideButton *> &buttons() const { return _buttons; }
    SideButton *button(const QString &name) const;

    // Runs `action` when the tools are set up; otherwise pins what was `dropped`, shows the setup screen over the
    // panel in `pin` mode and drops the action.
    void handleAction(const std::function<void()> &action, const QStringList &dropped = {});
    // Opens the misc tool that fits `paths` (the selection when none are given).
    void handleMiscModeChange(std::optional<QStringList> paths = std::nullopt);
    static AppMode miscModeFor(const QStringList &paths);

private:
    void changeMode(AppMode mode, bool force = false);
    void refreshSelection();

    ModeChange _onModeChanged;
    QList<SideButton *> _buttons;
    ListenerId _modeListener;
    ListenerId _setupListener;
};
