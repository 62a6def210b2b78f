#include "library/app/main_drop/shelf_view.h"

#include "library/app/main_drop/shelf_accessibility.h"
#include "library/app/main_drop/shelf_keys.h"
#include "library/elements/accessible_list.h"
#include "library/elements/appearance.h"
#include "library/elements/file_image.h"
#include "library/elements/focus_ring.h"
#include "library/elements/icons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>

namespace {
QString pointerKind(const QMouseEvent *event)
{
    switch (event->pointingDevice() ? event->pointingDevice()->type() : QInputDevice::DeviceType::Mouse) {
    case QInputDevice::DeviceType::TouchScreen:
        return QStringLiteral("touch");
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
        return QStringLiteral("stylus");
    default:
        return QStringLiteral("mouse");
    }
}
} // namespace

ShelfView::ShelfView(Callbacks callbacks, QWidget *parent) : QAbstractScrollArea(parent), _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("ShelfView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin indicator is drawn over the rows instead of a scroll bar that would take their width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    _clock.start();
    _ticker.setInterval(16);
    connect(&_ticker, &QTimer::timeout, this, &ShelfView::tick);
    connect(&FileImageCache::instance(), &FileImageCache::iconReady, viewport(), qOverload<>(&QWidget::update));
    describeShelfForScreenReaders(this);
}

// ---- data ----

void ShelfView::setItems(const QStringList &items)
{
    const qreal before = contentHeight();
    // Selection changes hand over the same list; the sizes read from disk stay good for it.
    if (items != _items)
        _sizeTexts.clear();
    _items = items;
    for (auto it = _fades.begin(); it != _fades.end();) {
        it = _items.contains(it.key()) ? std::next(it) : _fades.erase(it);
    }
    if (_pointerOver >= _items.size())
        setPointerOver(-1);
    if (_current >= _items.size())
        _current = int(_items.size()) - 1;
    _pressedIndex.reset();
    updateScrollRange();
    viewport()->update();
    accessibility::rowsChanged(this);
    if (!qFuzzyCompare(before + 1, contentHeight() + 1))
        Q_EMIT contentHeightChanged();
}

void ShelfView::setSelection(const ItemSet &selection)
{
    const ItemSet previous = _selection;
    _selection = selection;
    startFades(previous);
    viewport()->update();
    announceSelectionChange(this, previous, selection);
}

void ShelfView::tapItem(int index)
{
    if (index >= 0 && index < _items.size() && _callbacks.onTap)
        _callbacks.onTap(_items[index]);
}

void ShelfView::setCurrentIndex(int index)
{
    if (index < -1 || index >= _items.size() || index == _current)
        return;
    _current = index;
    if (index >= 0)
        scrollToItem(index);
    viewport()->update();
    if (index >= 0 && hasFocus())
        accessibility::announceRowFocus(this, index);
}

void ShelfView::setDisplayMode(DisplayMode mode)
{
    if (mode == _displayMode)
        return;
    // The other layout opens on the item that was first in view (at the top when it was scrolled to the top),
    // not at an offset measured in the old layout's rows.
    QScrollBar *bar = verticalScrollBar();
    const int perRow = _displayMode == DisplayMode::list ? 1 : gridColumns;
    const qreal top = _displayMode == DisplayMode::list ? listTopPadding : gridPadding;
    const int firstItem = bar->value() <= 0 ? 0 : int(qMax<qreal>(0, bar->value() - top) / rowPitch()) * perRow;
    _displayMode = mode;
    _fades.clear();
    updateScrollRange();
    const qreal newTop = _displayMode == DisplayMode::list ? listTopPadding : gridPadding;
    bar->setValue(firstItem <= 0 ? 0 : qRound(contentRect(firstItem).top() - newTop));
    viewport()->update();
    Q_EMIT contentHeightChanged();
}

void ShelfView::setAppMode(AppMode mode)
{
    _appMode = mode;
    viewport()->update();
}

void ShelfView::setSectionHovered(bool hovered)
{
    _sectionHovered = hovered;
    viewport()->update();
}

void ShelfView::setClipShape(const QPainterPath &shape)
{
    _clipShape = shape;
    viewport()->update();
}

// ---- geometry ----

int ShelfView::rowCount() const
{
    const qsizetype n = _items.size();
    if (_displayMode == DisplayMode::list)
        return int(n);
    return int((n + gridColumns - 1) / gridColumns);
}

qreal ShelfView::rowPitch() const
{
    return _displayMode == DisplayMode::list ? DroppedItem::listRowHeight + 1
                                             : DroppedItem::gridCellHeight + gridSpacing;
}

qreal ShelfView::cellWidth() const
{
    return (viewport()->width() - 2 * gridPadding - (gridColumns - 1) * gridSpacing) / gridColumns;
}

qreal ShelfView::contentHeight() const
{
    const int rows = rowCount();
    if (rows == 0)
        return 0;
    if (_displayMode == DisplayMode::list)
        return listTopPadding + rows * DroppedItem::listRowHeight + (rows - 1) + listTopPadding;
    // Each grid row is followed by its 4 points of space.
    return gridPadding + rows * rowPitch();
}

QRectF ShelfView::contentRect(int index) const
{
    if (_displayMode == DisplayMode::list) {
        return QRectF(0, listTopPadding + index * rowPitch(), viewport()->width(), DroppedItem::listRowHeight);
    }
    const int row = index / gridColumns, column = index % gridColumns;
    const qreal w = cellWidth();
    return QRectF(gridPadding + column * (w + gridSpacing), gridPadding + row * rowPitch(), w,
                  DroppedItem::gridCellHeight);
}

QRectF ShelfView::itemRect(int index) const
{
    return contentRect(index).translated(0, -verticalScrollBar()->value());
}

int ShelfView::indexAt(QPointF pos) const
{
    const qreal y = pos.y() + verticalScrollBar()->value();
    const qreal top = _displayMode == DisplayMode::list ? listTopPadding : gridPadding;
    if (y < top || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    const int row = int((y - top) / rowPitch());
    int index = row;
    if (_displayMode == DisplayMode::grid) {
        const qreal w = cellWidth();
        const int column = int((pos.x() - gridPadding) / (w + gridSpacing));
        if (pos.x() < gridPadding || column >= gridColumns)
            return -1;
        index = row * gridColumns + column;
    }
    if (index < 0 || index >= _items.size())
        return -1;
    return contentRect(index).translated(0, -verticalScrollBar()->value()).contains(pos) ? index : -1;
}

void ShelfView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int maximum = qMax(0, qCeil(contentHeight() - viewport()->height()));
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(qRound(rowPitch() / 2));
}

void ShelfView::scrollToItem(int index)
{
    const QRectF rect = contentRect(index);
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < bar->value())
        bar->setValue(int(rect.top()));
    else if (rect.bottom() > bar->value() + viewport()->height())
        bar->setValue(qCeil(rect.bottom() - viewport()->height()));
}

void ShelfView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ShelfView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- selection animation ----

void ShelfView::startFades(const ItemSet &previous)
{
    // Only items in view animate; the rest simply take their new look.
    const qreal scroll = verticalScrollBar()->value();
    const int firstRow = qMax(0, int(scroll / rowPitch()) - 1);
    const int lastRow = qMin(rowCount() - 1, int((scroll + viewport()->height()) / rowPitch()) + 1);
    const int perRow = _displayMode == DisplayMode::list ? 1 : gridColumns;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int i = row * perRow; i < qMin<qsizetype>((row + 1) * perRow, _items.size()); ++i) {
            const QString &item = _items[i];
            const bool was = previous.contains(item), now = _selection.contains(item);
            if (was == now)
                continue;
            const qreal from = selectedProgress(item, was);
            _fades.insert(item, Fade{_clock.elapsed(), from, now ? 1.0 : 0.0});
        }
    }
    if (!_fades.isEmpty())
        _ticker.start();
}

qreal ShelfView::selectedProgress(const QString &item, bool selected) const
{
    const auto fade = _fades.constFind(item);
    if (fade == _fades.constEnd())
        return selected ? 1.0 : 0.0;
    const int duration = _displayMode == DisplayMode::list ? 100 : 200;
    const qreal t = qBound<qreal>(0, qreal(_clock.elapsed() - fade->startedMs) / duration, 1);
    const qreal eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    return fade->from + (fade->to - fade->from) * eased;
}

void ShelfView::tick()
{
    const int duration = _displayMode == DisplayMode::list ? 100 : 200;
    const qint64 now = _clock.elapsed();
    for (auto it = _fades.begin(); it != _fades.end();)
        it = (now - it->startedMs >= duration) ? _fades.erase(it) : std::next(it);
    viewport()->update();
    if (_fades.isEmpty() && !_spinning)
        _ticker.stop();
}

// ---- painting ----

void ShelfView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_clipShape.isEmpty())
        painter.setClipPath(_clipShape);

    const qreal scroll = verticalScrollBar()->value();
    const int rows = rowCount();
    const int firstRow = qMax(0, int(scroll / rowPitch()));
    const int lastRow = qMin(rows - 1, int((scroll + viewport()->height()) / rowPitch()));
    const int perRow = _displayMode == DisplayMode::list ? 1 : gridColumns;
    const qreal phase = (_clock.elapsed() % 1000) / 1000.0;

    int painted = 0;
    bool loading = false;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int i = row * perRow; i < qMin<qsizetype>((row + 1) * perRow, _items.size()); ++i) {
            DroppedItem look;
            look.item = _items[i];
            look.selected = _selection.contains(look.item);
            look.selectedProgress = selectedProgress(look.item, look.selected);
            look.sectionHovered = _sectionHovered;
            look.pointerOver = i == _pointerOver;
            look.displayMode = _displayMode;
            look.appMode = _appMode;
            look.spinnerPhase = phase;
            if (_displayMode == DisplayMode::list) {
                auto size = _sizeTexts.constFind(look.item);
                if (size == _sizeTexts.constEnd())
                    size = _sizeTexts.insert(look.item, DroppedItem::sizeTextFor(look.item));
                look.sizeText = *size;
            }
            const QRectF rect = itemRect(i);
            look.paint(painter, rect);
            ++painted;
            if (!look.isUrlItem() && FileImageCache::instance().state(look.item) == FileImageCache::State::loading)
                loading = true;
            if (_displayMode == DisplayMode::list && i + 1 < _items.size()) {
                painter.setPen(QPen(separatorColor(), 1));
                const qreal y = rect.bottom() + 0.5;
                painter.drawLine(QPointF(listDividerInset, y), QPointF(viewport()->width() - listDividerInset, y));
            }
        }
    }
    if (_current >= 0 && focusRing::isShown(this)) {
        const QRectF focused = itemRect(_current);
        focusRing::paint(painter, focused, _displayMode == DisplayMode::list ? 6 : 4);
    }
    _lastPaintedCount = painted;
    _spinning = loading;
    if (_spinning && !_ticker.isActive())
        _ticker.start();
    paintScrollIndicator(painter);
}

QRectF ShelfView::scrollHandleRect() const
{
    const QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() <= 0)
        return {};
    const qreal h = viewport()->height();
    const qreal content = contentHeight();
    const qreal handle = qMax<qreal>(24, h * h / content);
    const qreal y = (h - handle) * bar->value() / bar->maximum();
    const qreal width = (_pointerNearHandle || _draggingHandle) ? 6 : 4;
    return QRectF(viewport()->width() - width - 3, y + 2, width, handle - 4);
}

void ShelfView::paintScrollIndicator(QPainter &painter)
{
    const QRectF handle = scrollHandleRect();
    if (handle.isEmpty())
        return;
    painter.setClipping(false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(labelColor((_pointerNearHandle || _draggingHandle) ? 0.45 : 0.25));
    painter.drawRoundedRect(handle, handle.width() / 2, handle.width() / 2);
}

// ---- pointer ----

void ShelfView::setPointerOver(int index)
{
    if (index == _pointerOver)
        return;
    if (_pointerOver >= 0 && _callbacks.onHoverExit)
        _callbacks.onHoverExit();
    _pointerOver = index;
    if (index >= 0 && _callbacks.onHoverEnter)
        _callbacks.onHoverEnter();
    viewport()->update();
}

void ShelfView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A drag handed to the system may have swallowed the last release.
    if (_gesture.isDragging())
        _gesture.onPointerCancel();
    const QRectF handle = scrollHandleRect().adjusted(-4, 0, 4, 0);
    if (!handle.isEmpty() && handle.contains(event->position())) {
        _draggingHandle = true;
        _handleGrabOffset = event->position().y() - handle.top();
        return;
    }
    const int index = indexAt(event->position());
    _pressedIndex = index >= 0 ? std::optional<int>(index) : std::nullopt;
    _pressPos = event->position();
    if (index >= 0)
        setCurrentIndex(index);
    if (index < 0)
        event->ignore();
}

void ShelfView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (_draggingHandle) {
        QScrollBar *bar = verticalScrollBar();
        const QRectF handle = scrollHandleRect();
        const qreal travel = viewport()->height() - (handle.height() + 4);
        if (travel > 0)
            bar->setValue(qRound((pos.y() - _handleGrabOffset) / travel * bar->maximum()));
        return;
    }
    const bool near = pos.x() >= viewport()->width() - 14 && verticalScrollBar()->maximum() > 0;
    if (near != _pointerNearHandle) {
        _pointerNearHandle = near;
        viewport()->update();
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        setPointerOver(indexAt(pos));
        return;
    }
    if (!_pressedIndex) {
        event->ignore();
        return;
    }
    if ((pos - _pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const QString item = _items.value(*_pressedIndex);
    _gesture.setOnDragStart([this, item] {
        if (_callbacks.onDragOut)
            _callbacks.onDragOut(item);
    });
    _gesture.onPointerMove(pointerKind(event));
}

void ShelfView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (_draggingHandle) {
        _draggingHandle = false;
        viewport()->update();
        return;
    }
    if (!_pressedIndex) {
        event->ignore();
        return;
    }
    const int pressed = *_pressedIndex;
    _pressedIndex.reset();
    const bool dragged = _gesture.isDragging();
    _gesture.onPointerUp();
    if (!dragged && indexAt(event->position()) == pressed && _callbacks.onTap)
        _callbacks.onTap(_items.value(pressed));
}

void ShelfView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    _pointerNearHandle = false;
    setPointerOver(-1);
}

void ShelfView::wheelEvent(QWheelEvent *event)
{
    QAbstractScrollArea::wheelEvent(event);
    setPointerOver(indexAt(viewport()->mapFromGlobal(event->globalPosition())));
}

void ShelfView::keyPressEvent(QKeyEvent *event)
{
    const int columns = _displayMode == DisplayMode::grid ? gridColumns : 1;
    const ShelfKey key = ShelfKey::forKey(event->key(), event->modifiers(), _current, int(_items.size()), columns);
    const QString target = _items.value(key.target);
    switch (key.command) {
    case ShelfKey::Command::none:
        // Escape and the rest go on to the panel.
        event->ignore();
        return;
    case ShelfKey::Command::move:
        setCurrentIndex(key.target);
        break;
    case ShelfKey::Command::toggle:
        if (_callbacks.onTap)
            _callbacks.onTap(target);
        break;
    case ShelfKey::Command::selectAll:
        if (_callbacks.onSelectAll)
            _callbacks.onSelectAll();
        break;
    case ShelfKey::Command::remove:
        if (_callbacks.onRemoveKey)
            _callbacks.onRemoveKey(key.target >= 0 ? std::optional<QString>(target) : std::nullopt);
        break;
    case ShelfKey::Command::open:
        if (_callbacks.onOpen)
            _callbacks.onOpen(target);
        break;
    }
    event->accept();
}

void ShelfView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (_current < 0 && !_items.isEmpty())
        _current = 0;
    viewport()->update();
    if (_current >= 0)
        accessibility::announceRowFocus(this, _current);
}

void ShelfView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ShelfView::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (index < 0) {
        event->ignore();
        return;
    }
    const QString item = _items[index];
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DroppedItemMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const qreal dpr = devicePixelRatioF();
    menu->addAction(QIcon(icons::pixmap(QString::fromLatin1(icons::reveal), 16, labelColor(), dpr)),
                    QStringLiteral("Show in File Manager"), this, [this, item] {
                        if (_callbacks.onReveal)
                            _callbacks.onReveal(item);
                    });
    menu->addAction(QIcon(icons::pixmap(QString::fromLatin1(icons::clearAll), 16, labelColor(), dpr)),
                    QStringLiteral("Remove"), this, [this, item] {
                        if (_callbacks.onRemove)
                            _callbacks.onRemove(item);
                    });
    menu->popup(event->globalPos());
}
