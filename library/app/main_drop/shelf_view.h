#pragma once

#include "library/app/main_drop/custom_drag_gesture.h"
#include "library/app/main_drop/dropped_item.h"
#include "library/utils/observable.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QPainterPath>
#include <QTimer>

#include <functional>
#include <optional>

// The pinned items as a list or a grid of three per row. Only the rows in view are laid out and drawn, so
// tens of thousands of items scroll and change selection as quickly as a handful. With the keyboard focus one
// item is the focused one (ringed while the keyboard is in use; keys in shelf_keys.h); a screen reader sees the
// items as the rows of a list (shelf_accessibility.h).
class ShelfView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString &item)> onTap;
        std::function<void(const QString &item)> onRemove;
        std::function<void(const QString &item)> onDragOut;
        std::function<void(const QString &item)> onReveal;
        std::function<void()> onHoverEnter;
        std::function<void()> onHoverExit;
        // Keys: Enter on an item, Ctrl+A, and Delete (with the focused item, or none).
        std::function<void(const QString &item)> onOpen;
        std::function<void()> onSelectAll;
        std::function<void(const std::optional<QString> &focused)> onRemoveKey;
    };

    static constexpr int gridColumns = 3;
    static constexpr qreal gridSpacing = 4;
    static constexpr qreal gridPadding = 4;
    static constexpr qreal listDividerInset = 12;
    static constexpr qreal listTopPadding = 2;

    explicit ShelfView(Callbacks callbacks, QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    void setSelection(const ItemSet &selection);
    void setDisplayMode(DisplayMode mode);
    void setAppMode(AppMode mode);
    void setSectionHovered(bool hovered);
    // The container's rounded outline, in viewport coordinates: rows are clipped to it.
    void setClipShape(const QPainterPath &shape);

    DisplayMode displayMode() const { return _displayMode; }
    qsizetype itemCount() const { return _items.size(); }
    const QStringList &items() const { return _items; }
    bool isSelected(const QString &item) const { return _selection.contains(item); }
    AppMode appMode() const { return _appMode; }
    // The focused item, -1 for none.
    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);
    // What a tap on item `index` does (toggles its selection).
    void tapItem(int index);
    int rowCount() const;
    // Height of all rows, whether in view or not.
    qreal contentHeight() const;
    // Where item `index` lies in the viewport (scrolling included).
    QRectF itemRect(int index) const;
    int indexAt(QPointF viewportPos) const;
    // The items drawn by the last paint (for tests of what is laid out).
    int lastPaintedCount() const { return _lastPaintedCount; }
    CustomDragGesture &dragGesture() { return _gesture; }
    void scrollToItem(int index);

Q_SIGNALS:
    void contentHeightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Fade {
        qint64 startedMs;
        qreal from;
        qreal to;
    };

    qreal rowPitch() const;
    qreal cellWidth() const;
    QRectF contentRect(int index) const;
    qreal selectedProgress(const QString &item, bool selected) const;
    void updateScrollRange();
    void setPointerOver(int index);
    void startFades(const ItemSet &previous);
    void tick();
    QRectF scrollHandleRect() const;
    void paintScrollIndicator(QPainter &painter);

    Callbacks _callbacks;
    QStringList _items;
    ItemSet _selection;
    DisplayMode _displayMode = DisplayMode::grid;
    AppMode _appMode = AppMode::pin;
    bool _sectionHovered = false;
    QPainterPath _clipShape;

    int _pointerOver = -1;
    int _current = -1;
    std::optional<int> _pressedIndex;
    QPointF _pressPos;
    bool _draggingHandle = false;
    qreal _handleGrabOffset = 0;
    bool _pointerNearHandle = false;
    CustomDragGesture _gesture;

    QHash<QString, Fade> _fades;
    QElapsedTimer _clock;
    QTimer _ticker;
    bool _spinning = false;
    mutable QHash<QString, QString> _sizeTexts;
    int _lastPaintedCount = 0;
};
