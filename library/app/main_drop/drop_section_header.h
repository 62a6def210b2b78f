#pragma once

#include "library/app/main_drop/drop_actions.h"
#include "library/app/main_drop/dropped_item.h"

#include <QWidget>

#include <functional>

class GlassButton;
class NativeDropdownButton;
class QLabel;
class SelectAllCheckbox;

// The drop section's 28-point header: clear-all, hide and settings on the left; the item count and the action
// pull-down in the centre; select-all, share and the grid/list toggle on the right. Its empty parts move the
// window when dragged.
class DropSectionHeader : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onClearAll;
        std::function<void()> onHide;
        std::function<void()> onSettings;
        std::function<void(DropAction)> onAction;
        std::function<void(bool)> onCheckboxChanged;
        std::function<void()> onShare;
        std::function<void()> onToggleDisplayMode;
    };

    static constexpr int fixedHeight = 28;

    explicit DropSectionHeader(Callbacks callbacks, QWidget *parent = nullptr);

    // Redraws from the section's state: count, enabled actions, checkbox, current display mode.
    void refresh(const ItemSet &items, const ItemSet &selected, DisplayMode mode);

    QString countText() const;
    GlassButton *clearAllButton() const { return _clearAll; }
    GlassButton *hideButton() const { return _hide; }
    GlassButton *settingsButton() const { return _settings; }
    NativeDropdownButton *actionsDropdown() const { return _actions; }
    SelectAllCheckbox *checkbox() const { return _checkbox; }
    GlassButton *shareButton() const { return _share; }
    GlassButton *viewToggle() const { return _viewToggle; }
    QWidget *countLabel() const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Callbacks _callbacks;
    GlassButton *_clearAll;
    GlassButton *_hide;
    GlassButton *_settings;
    QLabel *_count;
    NativeDropdownButton *_actions;
    SelectAllCheckbox *_checkbox;
    GlassButton *_share;
    GlassButton *_viewToggle;
};
