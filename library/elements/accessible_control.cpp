/*
 * Keeps a process-wide map from each described widget to a function that builds its accessibility
 * interface, and installs one Qt accessibility factory that consults that map. describe registers
 * a creator that wraps a Control, so the factory hands the bus a ControlInterface.
 * ControlInterface answers text, state, children and actions from the Control's callbacks and
 * falls back to QAccessibleWidget for the rest. A registration made after the widget's interface
 * was already built deletes that interface, so the next query goes through the factory. The
 * announce functions post events only while an accessibility client is active.
 */
#include "library/elements/accessible_control.h"

#include "library/elements/accessible_interface.h"

#include <QHash>
#include <QWidget>

namespace accessibility {

namespace {

using Create = std::function<QAccessibleInterface *(QWidget *)>;

// A function-local static exists before the first registration, whatever order static objects are
// built in; entries are keyed by object pointer and removed when the widget is destroyed.
QHash<const QObject *, Create> &registry()
{
    static QHash<const QObject *, Create> creators;
    return creators;
}

// The class name is ignored and only the object pointer decides; an unregistered object gets null,
// so Qt builds its usual interface.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    const auto it = registry().constFind(object);
    // The widget-type check is what makes the static_cast below valid.
    if (it == registry().constEnd() || !object->isWidgetType())
        return nullptr;
    return (*it)(static_cast<QWidget *>(object));
}

} // namespace

void registerInterface(QWidget *widget, Create create)
{
    // Installs the factory once per process, on the first registration, through a static
    // initialised by a lambda.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    // A second registration for the same widget replaces the creator but must not add a second
    // destroyed connection.
    const bool known = registry().contains(widget);
    registry().insert(widget, std::move(create));
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] { registry().remove(widget); });
    // An interface built before this (a name set first, with a reader listening) would keep the plain role.
    if (QAccessible::isActive()) {
        // Deleting the cached interface makes the next query call the factory again, so the new
        // creator takes effect.
        if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

void describe(QWidget *widget, Control control)
{
    // Each interface the factory builds gets its own copy of the Control captured here.
    registerInterface(widget, [control = std::move(control)](QWidget *w) { return new ControlInterface(w, control); });
}

void announceStateChange(QWidget *widget, QAccessible::State changed)
{
    // Returns early when no client listens, so no interface is built just to send an event.
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void announceNameChange(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// For example, Qt::PartiallyChecked gives checkable and mixed, but not checked.
void setCheckState(QAccessible::State &state, Qt::CheckState check)
{
    state.checkable = true;
    state.checked = check == Qt::Checked;
    state.checkStateMixed = check == Qt::PartiallyChecked;
}

ControlInterface::ControlInterface(QWidget *widget, Control control)
    : QAccessibleWidget(widget, control.role), _control(std::move(control))
{
}

QString ControlInterface::text(QAccessible::Text kind) const
{
    // The Value callback overrides the widget's own value, while the Name callback is only a
    // fallback: a name set with setAccessibleName wins.
    if (kind == QAccessible::Value && _control.value)
        return _control.value();
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty() && _control.name)
        text = _control.name();
    return text;
}

QAccessible::State ControlInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The callback adds to the base widget's states; it does not replace them.
    if (_control.state)
        _control.state(state);
    return state;
}

int ControlInterface::childCount() const
{
    // With hidesChildren the widget is a leaf to the bus, and these four overrides agree so that
    // no child can be reached by count, index or position.
    return _control.hidesChildren ? 0 : QAccessibleWidget::childCount();
}

QAccessibleInterface *ControlInterface::child(int index) const
{
    return _control.hidesChildren ? nullptr : QAccessibleWidget::child(index);
}

int ControlInterface::indexOfChild(const QAccessibleInterface *child) const
{
    return _control.hidesChildren ? -1 : QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface *ControlInterface::childAt(int x, int y) const
{
    return _control.hidesChildren ? nullptr : QAccessibleWidget::childAt(x, y);
}

QStringList ControlInterface::actionNames() const
{
    QStringList names;
    // Press comes first, and a check box also offers Toggle; both come before the base widget's
    // actions, and neither is offered without a press callback.
    if (_control.press) {
        names << pressAction();
        if (_control.role == QAccessible::CheckBox)
            names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void ControlInterface::doAction(const QString &action)
{
    // Only what a click could do: a disabled control refuses, as it does under the pointer.
    if ((action == pressAction() || action == toggleAction()) && _control.press) {
        // state() includes the Control's state callback, so a control that is disabled there
        // refuses as well.
        if (!state().disabled)
            _control.press();
        return;
    }
    QAccessibleWidget::doAction(action);
}

QStringList ControlInterface::keyBindingsForAction(const QString &action) const
{
    // Only Press reports Space as its key; Toggle gets the base widget's answer.
    if (action == pressAction() && _control.press)
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

} // namespace accessibility
