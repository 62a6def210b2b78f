/*
 * Builds the drop section's header row and keeps it in step with the shelf. The constructor
 * creates the buttons, count label, action pull-down and select-all checkbox, wires each one to
 * the matching entry of the Callbacks it was given, and wraps each control in a NativeTooltip
 * carrying an accessible name and description. refresh re-derives the count text, the enabled
 * actions, the checkbox state and the toggle's icon and name from the items, selection and display
 * mode passed in. Presses on the header's own area are accepted, and a move with a button held
 * starts a window drag through the drop channel.
 */
#include "library/app/main_drop/drop_section_header.h"

#include "library/app/main_drop/select_all_checkbox.h"
#include "library/elements/appearance.h"
#include "library/elements/glass_button.h"
#include "library/elements/icon_view.h"
#include "library/elements/icons.h"
#include "library/elements/native_dropdown_button.h"
#include "library/elements/native_tooltip.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
// Shared look for every header GlassButton: plain, small icon, small corner radius.
GlassButton::Look headerLook()
{
    GlassButton::Look look;
    look.cornerRadius = 6;
    look.spacing = 4;
    look.plain = true;
    look.iconSize = 13;
    return look;
}

// Makes one entry per action in allDropActions() order. The action's enum value is the entry's
// value, so the selection callback can cast it back. Each entry is enabled by isDropActionEnabled
// against the current items and selection.
QList<NativeDropdownItem> actionItems(const ItemSet &items, const ItemSet &selected)
{
    QList<NativeDropdownItem> entries;
    for (DropAction action : allDropActions())
        entries.append({dropActionTitle(action), qint64(action), isDropActionEnabled(action, items, selected)});
    return entries;
}
} // namespace

DropSectionHeader::DropSectionHeader(Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("DropSectionHeader"));
    setFixedHeight(fixedHeight);

    // Every header button gets an icon, no title, the header look, and the header as parent.
    auto button = [this](const char *icon, std::function<void()> action) {
        return new GlassButton(QString::fromLatin1(icon), QString(), std::move(action), headerLook(), this);
    };
    _clearAll = button(icons::clearAll, [this] { _callbacks.onClearAll(); });
    _clearAll->setObjectName(QStringLiteral("clearAllButton"));
    _hide = button(icons::hide, [this] { _callbacks.onHide(); });
    _hide->setObjectName(QStringLiteral("hideButton"));
    _settings = button(icons::settings, [this] { _callbacks.onSettings(); });
    _settings->setObjectName(QStringLiteral("settingsButton"));

    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("countLabel"));
    _count->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont countFont;
    countFont.setPixelSize(12);
    _count->setFont(countFont);

    NativeDropdownButton::Options options;
    options.pullsDown = true;
    options.iconOnly = true;
    options.insets = QMargins(3, 0, 3, 0);
    // Starts with empty item sets so the entries exist before the first refresh. The chosen
    // entry's value is turned back into a DropAction.
    _actions = new NativeDropdownButton(
        actionItems({}, {}), {},
        [this](const engine::Value &value) { _callbacks.onAction(DropAction(value.toLongLong())); },
        new IconView(QString::fromLatin1(icons::actions), 14), options, this);
    _actions->setObjectName(QStringLiteral("actionsDropdown"));

    _checkbox = new SelectAllCheckbox([this](bool all) { _callbacks.onCheckboxChanged(all); }, this);
    _share = button(icons::share, [this] { _callbacks.onShare(); });
    _share->setObjectName(QStringLiteral("shareButton"));
    _viewToggle = button(icons::grid, [this] { _callbacks.onToggleDisplayMode(); });
    _viewToggle->setObjectName(QStringLiteral("viewToggle"));

    // Icons alone say little to a screen reader: each control gets a short name, and its tooltip as description.
    auto described = [this](QWidget *control, const QString &name, const QString &tooltip) -> QWidget * {
        control->setAccessibleName(name);
        control->setAccessibleDescription(tooltip);
        return new NativeTooltip(control, tooltip, this);
    };
    // The two stretches have equal factors, so spare width is split evenly on either side of the
    // count and actions.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 0);
    row->setSpacing(1);
    row->addWidget(described(_clearAll, QStringLiteral("Clear All"), QStringLiteral("Remove all items and hide")));
    row->addWidget(described(_hide, QStringLiteral("Hide"), QStringLiteral("Hide the panel")));
    row->addWidget(described(_settings, QStringLiteral("Settings"), QStringLiteral("Open Settings")));
    row->addStretch(1);
    row->addWidget(_count);
    row->addSpacing(2);
    row->addWidget(described(_actions, QStringLiteral("Actions"), QStringLiteral("More actions")));
    row->addStretch(1);
    row->addWidget(described(_checkbox, QStringLiteral("Select All"), QStringLiteral("Select or unselect all items")));
    row->addWidget(described(_share, QStringLiteral("Share"), QStringLiteral("Share the selected items")));
    row->addWidget(described(_viewToggle, QStringLiteral("List View"), QStringLiteral("Switch between grid and list")));
}

QWidget *DropSectionHeader::countLabel() const
{
    return _count;
}

QString DropSectionHeader::countText() const
{
    return _count->text();
}

void DropSectionHeader::refresh(const ItemSet &items, const ItemSet &selected, DisplayMode mode)
{
    // With three items this reads "3 Files " with the trailing space. The wording does not change
    // for one item or for addresses.
    _count->setText(QString::number(items.size()) + QStringLiteral(" Files "));
    // The palette is reapplied on each refresh so the label follows whatever labelColor() returns
    // at that moment.
    QPalette palette = _count->palette();
    palette.setColor(QPalette::WindowText, labelColor());
    _count->setPalette(palette);
    _actions->setItems(actionItems(items, selected));

    // An empty shelf shows an empty box rather than a ticked one: there is nothing to have selected.
    Qt::CheckState state = Qt::PartiallyChecked;
    if (selected.isEmpty())
        state = Qt::Unchecked;
    else if (selected.size() == items.size())
        state = Qt::Checked;
    _checkbox->setState(state);
    _viewToggle->setIcon(QString::fromLatin1(mode == DisplayMode::grid ? icons::grid : icons::list));
    // Named by what a press does: the other view.
    const QString toggleName = mode == DisplayMode::grid ? QStringLiteral("List View") : QStringLiteral("Grid View");
    // The name is set only when it differs from the current one.
    if (_viewToggle->accessibleName() != toggleName)
        _viewToggle->setAccessibleName(toggleName);
}

// Accepting the press keeps it from reaching parent widgets, so the following move events come to
// the header.
void DropSectionHeader::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// Starts the channel's startDragging task without awaiting it. This happens on every move event
// while any button is held.
void DropSectionHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton)
        runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
}
