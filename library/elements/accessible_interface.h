#pragma once

#include "library/elements/accessible_control.h"

#include <QAccessibleWidget>

// The pieces behind accessible_control.h and accessible_list.h; screens use those two headers.
namespace accessibility {

// A described widget as the bus sees it.
class ControlInterface : public QAccessibleWidget
{
public:
    ControlInterface(QWidget *widget, Control control);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &action) const override;

protected:
    Control _control;
};

// Makes the factory build `widget`'s interface with `create` from now on, dropping one built before.
void registerInterface(QWidget *widget, std::function<QAccessibleInterface *(QWidget *)> create);

} // namespace accessibility
