/*
 * Wraps a ToggleSwitch in a settings row. User toggles reach the callback through the switch's
 * toggled signal, while setOn changes the switch with its signals blocked.
 */
#include "host/settings_window/settings_toggle_row.h"

#include "host/settings_window/toggle_switch.h"

#include <QSignalBlocker>

SettingsToggleRow::SettingsToggleRow(const Content &info, bool isOn, std::function<void(bool)> onChange, QWidget *parent)
    : QWidget(parent)
{
    _switch = new ToggleSwitch(this);
    _switch->setObjectName(QStringLiteral("switch"));
    // Set before the connection below exists, so the initial value never calls onChange.
    _switch->setChecked(isOn);
    layOutSettingsRow(this, info, _switch);
    connect(_switch, &QCheckBox::toggled, this, [onChange = std::move(onChange)](bool on) { onChange(on); });
}

bool SettingsToggleRow::isOn() const
{
    return _switch->isChecked();
}

void SettingsToggleRow::setOn(bool on)
{
    // The blocker keeps a value shown from here from going back out through onChange.
    const QSignalBlocker quiet(_switch);
    _switch->setChecked(on);
    _switch->update();
}
