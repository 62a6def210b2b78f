#include "library/app/main_drop/drop_section_header.h"

#include "library/app/main_drop/select_all_checkbox.h"
#include "library/elements/appearance.h"
#include "library/elements/glass_button.h"
#include "library/elements/icon_view.h"
#include "library/elements/icons.h"
#include "library/elements/native_dropdown_button.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
GlassButton::Look headerLook()
{
    GlassButton::Look look;
    look.cornerRadius = 6;
    look.spacing = 4;
    look.plain = true;
    look.iconSize = 13;
    return look;
}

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

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 0);
    row->setSpacing(1);
    row->addWidget(_clearAll);
    row->addWidget(_hide);
    row->addWidget(_settings);
    row->addStretch(1);
    row->addWidget(_count);
    row->addSpacing(2);
    row->addWidget(_actions);
    row->addStretch(1);
    row->addWidget(_checkbox);
    row->addWidget(_share);
    row->addWidget(_viewToggle);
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
    _count->setText(QString::number(items.size()) + QStringLiteral(" Files "));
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
}

void DropSectionHeader::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DropSectionHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::NoButton)
        runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
}
