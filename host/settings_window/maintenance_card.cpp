/*
 * Builds the card's four tiles from a table of spec and action, connects each tile's click to its
 * maintenance action shown over the card's window, and lays them out two per line. tile finds one
 * by its title.
 */
#include "host/settings_window/maintenance_card.h"

#include "host/settings_window/debug_button.h"
#include "host/settings_window/maintenance_actions.h"
#include "host/settings_window/symbol_icon.h"

#include <QGridLayout>
#include <QVBoxLayout>

MaintenanceCard::MaintenanceCard(std::function<void()> reset, QWidget *parent)
    : SettingsCard(QStringLiteral("debug"), QStringLiteral("Debug & Maintenance"), symbols::maintenance,
                   settingsPalette::Tint::orange, parent)
{
    using settingsPalette::Tint;
    struct Tile {
        DebugButton::Spec spec;
        std::function<void()> action;
    };
    // `reset` is copied into the last tile's action and passed on to resetSettings at each click.
    const QList<Tile> tiles{
        {{QStringLiteral("Show Log Files"), QStringLiteral("View application logs"), symbols::logFiles, Tint::blue, false},
         [this] { maintenanceActions::showLogLocations(window()); }},
        {{QStringLiteral("Clear Cache"), QStringLiteral("Free up storage space"), symbols::clearCache, Tint::red, false},
         [this] { maintenanceActions::clearCache(window()); }},
        {{QStringLiteral("Export Debug Info"), QStringLiteral("Generate diagnostic report"), symbols::exportReport,
          Tint::green, false},
         [this] { maintenanceActions::exportDebugInfo(window()); }},
        {{QStringLiteral("Reset Settings"), QStringLiteral("Restore default configuration"), symbols::resetSettings,
          Tint::orange, true},
         [this, reset] { maintenanceActions::resetSettings(window(), reset); }},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        auto *button = new DebugButton(tiles[i].spec, this);
        connect(button, &QPushButton::clicked, this, tiles[i].action);
        // Index i goes to line i / 2, column i % 2: 0→(0,0), 1→(0,1), 2→(1,0), 3→(1,1).
        grid->addWidget(button, int(i / 2), int(i % 2));
        _tiles.append(button);
    }
    content()->addLayout(grid);
}

DebugButton *MaintenanceCard::tile(const QString &title) const
{
    for (DebugButton *button : _tiles) {
        // The first tile whose title matches exactly; nullptr when none does.
        if (button->spec().title == title)
            return button;
    }
    return nullptr;
}
