#pragma once

#include "host/settings_window/settings_row_layout.h"

#include <QWidget>

#include <functional>

class ToggleSwitch;

// A setting that is on or off: a symbol tile, the title over its description, and a switch. The user's changes
// go to `onChange`; `setOn` shows a value without calling it.
class SettingsToggleRow : public QWidget
{
    Q_OBJECT
public:
    using Content = SettingsRowContent;

    SettingsToggleRow(const Content &info, bool isOn, std::function<void(bool)> onChange, QWidget *parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    ToggleSwitch *toggle() const { return _switch; }

private:
    ToggleSwitch *_switch;
};
