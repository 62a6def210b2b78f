#pragma once

#include "engine/value.h"
#include "host/settings_window/settings_card.h"
#include "host/settings_window/edge_zone_row.h"
#include "host/settings_window/settings_toggle_row.h"
#include "host/settings_window/shortcut_row.h"

#include <QList>
#include <QVBoxLayout>

// The "General" card: one row per setting, each bound to its key. Rows of any kind are added with their key, a
// way to read what they show, and the row itself.
class GeneralCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit GeneralCard(QWidget *parent = nullptr);

    // Shows what is stored now for `key` (every row when empty); reports nothing.
    void showStoredValue(const QString &key = {});
    // What each row shows, by key, in row order.
    QList<std::pair<QString, engine::Value>> shownValues() const;
    SettingsToggleRow *toggleRow(const QString &key) const;
    EdgeZoneRow *edgeZoneRow() const { return _edgeZone; }
    ShortcutRow *shortcutRow() const { return _shortcut; }

private:
    struct Row {
        QString key;
        QWidget *widget;
        std::function<void()> showStored;
        std::function<engine::Value()> shown;
    };

    // A switch bound to `key`: `stored` reads what it shows, `onChange` takes the user's changes.
    void addToggleRow(const QString &key, const SettingsToggleRow::Content &info, std::function<bool()> stored,
                      std::function<void(bool)> onChange);
    // A row of any kind that shows and reports its setting itself.
    template<typename RowWidget>
    RowWidget *addRow(const QString &key)
    {
        auto *row = new RowWidget(this);
        row->setObjectName(QStringLiteral("row_") + key);
        content()->addWidget(row);
        _rows.append({key, row, [row] { row->showStored(); }, [row] { return row->shown(); }});
        return row;
    }
    void changeLaunchAtLogin(bool on);
    void changeShowMenuBarIcon(bool on);

    QList<Row> _rows;
    EdgeZoneRow *_edgeZone;
    ShortcutRow *_shortcut;
};
