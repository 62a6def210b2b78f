#include "library/app/main_drop/drop_section.h"

#include "library/app/main_drop/drop_section_header.h"
#include "library/app/main_drop/item_file_watch.h"
#include "library/app/main_drop/select_all_checkbox.h"
#include "library/app/main_drop/shelf_items.h"
#include "library/app/main_drop/shelf_view.h"
#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"
#include "library/elements/drop_target.h"
#include "library/elements/tween.h"
#include "library/platform/file_revealer.h"
#include "library/services/settings_service.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"
#include "library/utils/platform_exception.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFileInfo>
#include <QDesktopServices>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr qreal emptyBodyHeight = 64;

QFont emptyFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

// A rounded rectangle with its own top and bottom corner radii.
QPainterPath containerPath(const QRectF &r, qreal top, qreal bottom)
{
    top = qMin(top, qMin(r.width(), r.height()) / 2);
    bottom = qMin(bottom, qMin(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.lineTo(r.left(), r.top() + top);
    path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.closeSubpath();
    return path;
}

QStringList selectionOrAll()
{
    const ItemSet &selected = selectedItems();
    return selected.isEmpty() ? items().value().toList() : selected.toList();
}

// A failure the user must know about, in the system's alert; the alert's own failure only reaches the console.
QCoro::Task<> alertUser(QString title, QString message)
{
    try {
        const engine::ValueMap alert{{QStringLiteral("title"), title},
                                     {QStringLiteral("message"), message},
                                     {QStringLiteral("style"), QStringLiteral("critical")},
                                     {QStringLiteral("buttons"), engine::ValueList{QStringLiteral("OK")}}};
        co_await dropChannel().invoke(QStringLiteral("showNativeAlert"), alert);
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Native alert failed: ") + errorText(error);
        qDebug().noquote() << QStringLiteral("Alert - ") + title + QStringLiteral(": ") + message;
    }
}

QCoro::Task<> reveal(QString item)
{
    QString failure;
    try {
        co_await fileRevealer().reveal(item);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure.isEmpty())
        co_return;
    logger().log(QStringLiteral("Error opening file: ") + failure, LogLevel::error);
    // The tools say much; the last line says what went wrong.
    const QString reason = failure.split(QLatin1Char('\n'), Qt::SkipEmptyParts).constLast().trimmed();
    co_await alertUser(QStringLiteral("Cannot Show in File Manager"),
                       QStringLiteral("\"%1\" could not be shown in a file manager.\n\n%2")
                           .arg(QFileInfo(item).fileName(), reason));
}
} // namespace

// The rounded container: its decoration, the header, the divider and the body.
class DropSection::Container : public QWidget
{
public:
    explicit Container(DropSection *owner) : QWidget(owner), _owner(owner)
    {
        setObjectName(QStringLiteral("DropSectionContainer"));
    }

    QPainterPath shape() const
    {
        return containerPath(QRectF(rect()), topRadius, _owner->bottomRadius());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal border = _owner->_borderWidth->real();
        const QRectF outline = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        const QPainterPath path = containerPath(outline, topRadius, _owner->bottomRadius());
        painter.fillPath(path, _owner->_fillColor->color());
        painter.setPen(QPen(separatorColor(), 1));
        const qreal y = DropSectionHeader::fixedHeight + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        painter.setPen(QPen(_owner->_borderColor->color(), border));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    void resizeEvent(QResizeEvent *) override { _owner->layoutBody(); }

private:
    DropSection *_owner;
};

// "Drop files here", turning blue while a drag is over the section.
class DropSection::EmptyText : public QWidget
{
public:
    explicit EmptyText(DropSection *owner, QWidget *parent) : QWidget(parent), _owner(owner)
    {
        setObjectName(QStringLiteral("emptyText"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        accessibility::Control control;
        control.role = QAccessible::StaticText;
        accessibility::describe(this, control);
        setAccessibleName(text());
    }

    static QString text() { return QStringLiteral("Drop files here"); }
    QRectF textRect() const { return QRectF(rect()).adjusted(16, 0, -16, -16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(emptyFont());
        painter.setPen(_owner->_emptyColor->color());
        painter.drawText(textRect(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }

private:
    DropSection *_owner;
};

DropSection &DropSection::shared()
{
    static QPointer<DropSection> section;
    if (!section)
        section = new DropSection;
    return *section;
}

DropSection::DropSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DropSection"));
    setAttribute(Qt::WA_TranslucentBackground);

    _borderWidth = new Tween(this, 500, 1.0, [this] { _container->update(); });
    _borderColor = new Tween(this, 500, QColor(Qt::transparent), [this] { _container->update(); });
    _fillColor = new Tween(this, 500, QColor(Qt::transparent), [this] { _container->update(); });
    _emptyColor = new Tween(this, 500, labelColor(0.45), [this] { _emptyText->update(); });
    _bodyFade = new Tween(this, 300, 0.0, [this] {
        _fadeOverlay->update();
        if (_bodyFade->real() <= 0)
            _fadeOverlay->hide();
    });

    _container = new Container(this);
    DropTarget::Callbacks callbacks;
    callbacks.onDragPerform = [this](const QStringList &dropped) { onDragPerform(dropped); };
    callbacks.onDragEnter = [this](QPointF) { onDragEnter(); };
    callbacks.onDragExited = [this] { onDragExited(); };
    callbacks.onDragConclude = [this] { onDragConclude(); };
    callbacks.onDragSessionEnded = [this](DropOperation operation) { onDragSessionEnded(operation); };
    _dropTarget = new DropTarget(QString::fromLatin1(dropTargetLabel), _container, callbacks, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_dropTarget);

    DropSectionHeader::Callbacks header;
    header.onClearAll = [this] { clearAll(); };
    header.onHide = [] { runDetached(resetFrameAndHide(), QStringLiteral("resetFrameAndHide")); };
    header.onSettings = [] { runDetached(SettingsService::openSettings(), QStringLiteral("openSettings")); };
    header.onAction = [this](DropAction action) { performAction(action); };
    header.onCheckboxChanged = [this](bool all) { onCheckboxChanged(all); };
    header.onShare = [this] { runDetached(shareSelectedFiles(), QStringLiteral("share")); };
    header.onToggleDisplayMode = [this] {
        setDisplayMode(_displayMode == DisplayMode::grid ? DisplayMode::list : DisplayMode::grid);
    };
    _header = new DropSectionHeader(header, _container);

    _bodyArea = new QWidget(_container);
    _bodyArea->setObjectName(QStringLiteral("dropSectionBody"));
    _emptyText = new EmptyText(this, _bodyArea);
    ShelfView::Callbacks view;
    view.onTap = [this](const QString &item) { toggleSelection(item); };
    view.onRemove = [this](const QString &item) { onRemove(item); };
    view.onDragOut = [this](const QString &item) { dragOut(item); };
    view.onReveal = [this](const QString &item) { revealItem(item); };
    view.onOpen = [this](const QString &item) { openItem(item); };
    view.onSelectAll = [this] { performAction(DropAction::selectAll); };
    view.onRemoveKey = [this](const std::optional<QString> &focused) {
        if (!selectedItems().value().isEmpty())
            performAction(DropAction::removeSelected);
        else if (focused)
            onRemove(*focused);
    };
    view.onHoverEnter = [this] {
        _itemHovered = true;
        _view->setSectionHovered(true);
    };
    view.onHoverExit = [this] {
        _itemHovered = false;
        _view->setSectionHovered(false);
    };
    _view = new ShelfView(view, _bodyArea);
    connect(_view, &ShelfView::contentHeightChanged, this, &DropSection::refreshSizeLimits);
    _fadeOverlay = new QWidget(_bodyArea);
    _fadeOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    _fadeOverlay->hide();
    // The fading picture of the previous body is painted by the overlay itself.
    struct FadePainter : QObject {
        DropSection *owner;
        explicit FadePainter(DropSection *o) : QObject(o), owner(o) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            QPainter painter(static_cast<QWidget *>(watched));
            painter.setOpacity(owner->_bodyFade->real());
            painter.drawPixmap(0, 0, owner->_fadePixmap);
            return true;
        }
    };
    _fadeOverlay->installEventFilter(new FadePainter(this));

    _fileWatch = new ItemFileWatch(this);
    _itemsListener = items().addListener([this] { refresh(); });
    _selectionListener = selectedItems().addListener([this] { refresh(); });
    _modeListener = appMode().addListener([this] {
        _view->setAppMode(appMode());
        refreshSizeLimits();
        refreshDecoration();
        _container->update();
    });
    _view->setAppMode(appMode());
    refresh();
    // The first look is drawn as it is, not animated in.
    _borderWidth->jumpTo(targetBorderWidth());
    _borderColor->jumpTo(targetBorderColor());
    _fillColor->jumpTo(targetFillColor());
    _emptyColor->jumpTo(targetEmptyTextColor());
    refreshSizeLimits();
}

QWidget *DropSection::emptyText() const
{
    return _emptyText;
}

QWidget *DropSection::container() const
{
    return _container;
}

DropSection::~DropSection()
{
    items().removeListener(_itemsListener);
    selectedItems().removeListener(_selectionListener);
    appMode().removeListener(_modeListener);
}

// ---- state and look ----

Qt::CheckState DropSection::checkboxState() const
{
    return _header->checkbox()->state();
}

void DropSection::setDisplayMode(DisplayMode mode)
{
    if (mode == _displayMode)
        return;
    _displayMode = mode;
    refresh();
}

qreal DropSection::bottomRadius() const
{
    return appMode() == AppMode::pin ? 24 : 6;
}

qreal DropSection::targetBorderWidth() const
{
    return _dragOver ? 1.5 : 1.0;
}

QColor DropSection::targetBorderColor() const
{
    if (_dragOver)
        return accentBlue();
    return items().value().isEmpty() ? separatorColor(0.0) : separatorColor();
}

QColor DropSection::targetFillColor() const
{
    if (_dragOver)
        return accentBlue(0.1);
    return separatorColor(items().value().isEmpty() ? 0.1 : 0.02);
}

QColor DropSection::targetEmptyTextColor() const
{
    return _dragOver ? accentBlue() : labelColor(0.45);
}

QSizeF DropSection::maximumSizeFor(AppMode mode)
{
    const QSizeF window = modeInfo(mode).windowSize;
    return QSizeF(window.width() - 64, window.height() - 16);
}

qreal DropSection::naturalHeight() const
{
    const qreal body = _body == Body::empty ? emptyBodyHeight : _view->contentHeight() + ShelfView::gridPadding;
    return DropSectionHeader::fixedHeight + 1 + body;
}

void DropSection::refreshSizeLimits()
{
    const QSizeF limit = maximumSizeFor(appMode());
    if (appMode() == AppMode::minify) {
        // Here the section is as tall as its rows, up to the same limit; past it the rows scroll.
        setFixedHeight(qCeil(qMin(naturalHeight(), limit.height())));
        setMaximumWidth(qFloor(limit.width()));
    } else {
        setMinimumHeight(0);
        setMaximumSize(qFloor(limit.width()), qFloor(limit.height()));
    }
}

void DropSection::refreshDecoration()
{
    _borderWidth->animateTo(targetBorderWidth());
    _borderColor->animateTo(targetBorderColor());
    _fillColor->animateTo(targetFillColor());
    _emptyColor->animateTo(targetEmptyTextColor());
}

void DropSection::refresh()
{
    const ItemSet &all = items();
    const ItemSet &selected = selectedItems();
    _header->refresh(all, selected, _displayMode);
    _view->setItems(all.toList());
    _view->setSelection(selected);
    _view->setDisplayMode(_displayMode);
    switchBody(all.isEmpty() ? Body::empty : (_displayMode == DisplayMode::list ? Body::list : Body::grid));
    refreshDecoration();
    refreshSizeLimits();
}

void DropSection::switchBody(Body body)
{
    if (body == _body)
        return;
    if (isVisible() && !_bodyArea->size().isEmpty()) {
        _fadeOverlay->hide();
        _fadePixmap = _bodyArea->grab();
        _fadeOverlay->setGeometry(_bodyArea->rect());
        _fadeOverlay->show();
        _fadeOverlay->raise();
        _bodyFade->jumpTo(1.0);
        _bodyFade->animateTo(0.0);
    }
    _body = body;
    _emptyText->setVisible(body == Body::empty);
    _view->setVisible(body != Body::empty);
}

void DropSection::layoutBody()
{
    const int top = DropSectionHeader::fixedHeight + 1;
    _header->setGeometry(0, 0, _container->width(), DropSectionHeader::fixedHeight);
    _bodyArea->setGeometry(0, top, _container->width(), qMax(0, _container->height() - top));
    _emptyText->setGeometry(_bodyArea->rect());
    _view->setGeometry(_bodyArea->rect());
    _fadeOverlay->setGeometry(_bodyArea->rect());
    _view->setClipShape(static_cast<Container *>(_container)->shape().translated(0, -top));
}

void DropSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBody();
}

void DropSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        _borderColor->jumpTo(targetBorderColor());
        _fillColor->jumpTo(targetFillColor());
        _emptyColor->jumpTo(targetEmptyTextColor());
        _header->refresh(items(), selectedItems(), _displayMode);
    }
}

// ---- behaviour ----

void DropSection::onDragPerform(const QStringList &dropped)
{
    pinItems(dropped);
}

void DropSection::onDragEnter()
{
    _dragOver = true;
    refreshDecoration();
}

void DropSection::onDragExited()
{
    _dragOver = false;
    refreshDecoration();
}

void DropSection::onDragConclude()
{
    _dragOver = false;
    refreshDecoration();
}

void DropSection::onDragSessionEnded(DropOperation operation)
{
    // Each drag names its own items: a remembered item must not outlive the drag it was dragged in.
    const std::optional<QString> dragged = std::exchange(_draggedItem, std::nullopt);
    if (operation != DropOperation::move)
        return;
    if (dragged) {
        logger().log(QStringLiteral("Removing dragged item: ") + *dragged);
        onRemove(*dragged);
    } else {
        logger().log(QStringLiteral("Moving selected items: %1").arg(selectedItems().value().size()));
        performAction(DropAction::removeSelected);
    }
    logger().log(QStringLiteral("Items after move: %1").arg(items().value().size()));
}

void DropSection::onRemove(const QString &item)
{
    items().remove(item);
    selectedItems().remove(item);
}

QCoro::Task<> DropSection::shareSelectedFiles()
{
    const QStringList files = selectionOrAll();
    try {
        co_await dropChannel().shareXFiles(files);
    } catch (const std::exception &error) {
        logger().log(QStringLiteral("Error sharing files: ") + errorText(error), LogLevel::error);
    }
}

void DropSection::onCheckboxChanged(bool all)
{
    selectedItems() = all ? ItemSet(items()) : ItemSet();
}

void DropSection::performAction(DropAction action)
{
    if (!isDropActionEnabled(action, items(), selectedItems()))
        return;
    switch (action) {
    case DropAction::title:
        break;
    case DropAction::removeSelected: {
        ItemSet remaining;
        const ItemSet &selected = selectedItems();
        for (const QString &item : items().value()) {
            if (!selected.contains(item))
                remaining.insert(item);
        }
        items() = remaining;
        selectedItems() = ItemSet();
        break;
    }
    case DropAction::copyLink: {
        // The selection (or every item) as links: file URLs for files, the address itself for web items.
        QList<QUrl> urls;
        QStringList lines;
        for (const QString &item : selectionOrAll()) {
            const QUrl url = item.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(item) : QUrl(item);
            urls.append(url);
            lines.append(url.isLocalFile() ? item : url.toString());
        }
        auto *mime = new QMimeData;
        mime->setUrls(urls);
        mime->setText(lines.join(QLatin1Char('\n')));
        QApplication::clipboard()->setMimeData(mime);
        break;
    }
    case DropAction::unselectAl:
        selectedItems() = ItemSet();
        break;
    case DropAction::selectAll:
        selectedItems() = ItemSet(items());
        break;
    }
}

void DropSection::clearAll()
{
    selectedItems().clear();
    items().clear();
    runDetached(resetFrameAndHide(), QStringLiteral("resetFrameAndHide"));
}

void DropSection::toggleSelection(const QString &item)
{
    ItemSet selection = selectedItems();
    if (selection.contains(item))
        selection.remove(item);
    else
        selection.insert(item);
    selectedItems() = selection;
}

void DropSection::dragOut(const QString &item)
{
    const ItemSet &selected = selectedItems();
    if (selected.contains(item)) {
        _draggedItem.reset();
        dropChannel().performDragSession(selected.toList());
        return;
    }
    _draggedItem = item;
    dropChannel().performDragSession({item});
}

void DropSection::openItem(const QString &item)
{
    const QUrl url = item.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(item) : QUrl(item);
    logger().log(QStringLiteral("Opening item: ") + item);
    if (!QDesktopServices::openUrl(url))
        logger().log(QStringLiteral("Error opening file: no application could be started for ") + item, LogLevel::error);
}

void DropSection::revealItem(const QString &item)
{
    runDetached(reveal(item), QStringLiteral("Show in File Manager"));
}
