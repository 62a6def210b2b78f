#pragma once

#include "engine/value.h"
#include "host/settings_window/settings_card.h"
#include "host/settings_window/settings_toggle_row.h"

#include <QList>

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

private:
    struct Row {
        QString key;
        QWidget *widget;
        std::function<void()> showStored;
        std::function<engine::Value()> shown;
    };

    // A switch bound to `key`: `stored` reads what it shows, `onChange` takes the user's changes.
    void addToggleRow(const QString &key, const SettingsToggleRow::Spec &spec, std::function<bool()> stored,
                      std::function<void(bool)> onChange);
    void changeLaunchAtLogin(bool on);
    void changeShowMenuBarIcon(bool on);

    QList<Row> _rows;
};
