#pragma once

#include "library/app/main_drop/drop_actions.h"
#include "library/app/main_drop/dropped_item.h"
#include "library/state.h"
#include "library/utils/drop_channel.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class DropSectionHeader;
class DropTarget;
class ItemFileWatch;
class ShelfView;
class Tween;

// The shelf: accepts drops, lists the pinned items as a grid or a list, selects, drags out, shares, removes,
// and clears or hides the panel. One instance serves every mode (`shared()`), so its state survives mode changes:
// the pin screen shows it alone, the processing panels embed it.
class DropSection : public QWidget
{
    Q_OBJECT
public:
    enum class Body { empty, list, grid };

    static constexpr auto dropTargetLabel = "main-drop-app";
    static constexpr qreal topRadius = 24;

    // The one drop section of the program, created on first use.
    static DropSection &shared();

    explicit DropSection(QWidget *parent = nullptr);
    ~DropSection() override;

    bool isDragOver() const { return _dragOver; }
    bool isItemHovered() const { return _itemHovered; }
    DisplayMode displayMode() const { return _displayMode; }
    void setDisplayMode(DisplayMode mode);
    const std::optional<QString> &draggedItem() const { return _draggedItem; }
    Body body() const { return _body; }
    Qt::CheckState checkboxState() const;

    // Drop target callbacks.
    void onDragPerform(const QStringList &dropped);
    void onDragEnter();
    void onDragExited();
    void onDragConclude();
    // The end of a drag out: items the receiver moved away leave the shelf.
    void onDragSessionEnded(DropOperation operation);

    // Item and header behaviour.
    void onRemove(const QString &item);
    QCoro::Task<> shareSelectedFiles();
    void onCheckboxChanged(bool all);
    void performAction(DropAction action);
    void clearAll();
    void toggleSelection(const QString &item);
    void dragOut(const QString &item);
    void revealItem(const QString &item);
    // Opens the item with the desktop's default application for it (the browser for an address).
    void openItem(const QString &item);

    DropSectionHeader *header() const { return _header; }
    ShelfView *view() const { return _view; }
    QWidget *emptyText() const;
    QWidget *container() const;
    DropTarget *dropTarget() const { return _dropTarget; }

    // The decoration the container settles on for the current state.
    qreal targetBorderWidth() const;
    QColor targetBorderColor() const;
    QColor targetFillColor() const;
    QColor targetEmptyTextColor() const;
    qreal bottomRadius() const;
    // The largest box the section takes in `mode`: (window width − 64) × (window height − 16).
    static QSizeF maximumSizeFor(AppMode mode);
    // The height of header, divider and body with every row laid out (the body's own natural height).
    qreal naturalHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Container;
    class EmptyText;
    friend class Container;
    friend class EmptyText;

    void refresh();
    void refreshDecoration();
    void refreshSizeLimits();
    void layoutBody();
    void switchBody(Body body);

    bool _dragOver = false;
    bool _itemHovered = false;
    DisplayMode _displayMode = DisplayMode::grid;
    std::optional<QString> _draggedItem;
    Body _body = Body::empty;

    DropTarget *_dropTarget;
    ItemFileWatch *_fileWatch;
    Container *_container;
    DropSectionHeader *_header;
    QWidget *_bodyArea;
    EmptyText *_emptyText;
    ShelfView *_view;
    QWidget *_fadeOverlay;
    QPixmap _fadePixmap;

    Tween *_borderWidth;
    Tween *_borderColor;
    Tween *_fillColor;
    Tween *_emptyColor;
    Tween *_bodyFade;

    ListenerId _itemsListener;
    ListenerId _selectionListener;
    ListenerId _modeListener;
};
