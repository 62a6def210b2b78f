#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

// What a screen reader and the accessibility bus learn about a hand-painted widget. A plain QWidget shows up as
// a nameless "filler"; describing it gives it a role, states and a press action. The name and description stay
// the widget's own: setAccessibleName (its text, or a short action name for an icon) and
// setAccessibleDescription (its tooltip text, verbatim).
//
//   accessibility::Control control;
//   control.role = QAccessible::CheckBox;
//   control.state = [this](QAccessible::State &s) { s.checkable = true; s.checked = isOn(); };
//   control.press = [this] { toggle(); };
//   accessibility::describe(this, control);     // before setAccessibleName
//   setAccessibleName(QStringLiteral("Select All"));
namespace accessibility {

struct Control {
    QAccessible::Role role = QAccessible::Button;
    // Adds to the states every widget has (focusable, focused, invisible, disabled when not enabled).
    std::function<void(QAccessible::State &state)> state;
    // The name when the widget has no accessible name of its own, e.g. a button's current title.
    std::function<QString()> name;
    // The current value as text, e.g. a dropdown's choice.
    std::function<QString()> value;
    // The "Press" action; a check box also offers it as "Toggle". None: the control offers no action.
    std::function<void()> press;
    // Buttons hide the widgets they are drawn with: to a screen reader they are one control.
    bool hidesChildren = true;
};

// Gives `widget` the role, states and action of `control` for as long as it lives.
void describe(QWidget *widget, Control control);

// Tells listeners that some of `widget`'s states changed (e.g. `changed.checked = true`).
void announceStateChange(QWidget *widget, QAccessible::State changed);
// Tells listeners that the name or the value changed.
void announceNameChange(QWidget *widget);

// The check state of a check box as the bus reads it.
void setCheckState(QAccessible::State &state, Qt::CheckState check);

} // namespace accessibility
