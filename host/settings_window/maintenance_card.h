#pragma once

#include "host/settings_window/settings_card.h"

#include <functional>

class DebugButton;

// The "Debug & Maintenance" card: two lines of two tiles, for the log locations, clearing the cache, exporting a
// debug report and resetting the settings.
class MaintenanceCard : public SettingsCard
{
    Q_OBJECT
public:
    // `reset` puts every setting back to its default once the user has confirmed.
    MaintenanceCard(std::function<void()> reset, QWidget *parent = nullptr);

    const QList<DebugButton *> &tiles() const { return _tiles; }
    DebugButton *tile(const QString &title) const;

private:
    QList<DebugButton *> _tiles;
};
