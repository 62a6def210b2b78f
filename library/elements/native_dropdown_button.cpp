/*
 * Implements a dropdown whose face is painted here while the host supplies the menu. When the
 * pointer comes over the face, it sends the titles, enabled flags, selected index and its surface
 * rectangle through DropdownChannel under the id DropdownManager assigned. When the pointer
 * leaves, or on destruction, it sends a removal. The manager calls handleSelection with the
 * reported index, which is turned into that item's value for onChanged. Moves, resizes and changes
 * to items, value or enabled state resend only while hovered. Keyboard and accessibility presses
 * build a QMenu here instead.
 */
#include "library/elements/native_dropdown_button.h"

#include "library/elements/accessible_control.h"
#include "library/elements/appearance.h"
#include "library/elements/focus_ring.h"
#include "library/elements/hover_watch.h"
#include "library/elements/surface_rect.h"
#include "library/utils/dropdown_channel.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// The up and down chevrons beside the title, in a small rounded box that disappears while hovered.
class NativeDropdownButton::Carets : public QWidget
{
public:
    explicit Carets(NativeDropdownButton *owner) : QWidget(owner), _owner(owner)
    {
        setFixedSize(16, 16);
        // Transparent to the mouse so pointer events land on the button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The box is drawn only when not hovered. Example with 16×16: a = 5.25; the up chevron runs
    // (5.25,6)→(8,3.25)→(10.75,6) and the down one (5.25,10)→(8,12.75)→(10.75,10).
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal w = width(), h = height();
        if (!_owner->isHovered()) {
            painter.setPen(QPen(separatorColor(0.15), 0.5));
            painter.setBrush(isDarkAppearance() ? QColor(255, 255, 255, 38) : QColor(255, 255, 255));
            painter.drawRoundedRect(QRectF(0.25, 0.25, w - 0.5, h - 0.5), 4, 4);
        }
        const qreal a = 2 * h / 8 + 1.25;
        QPen pen(labelColor(_owner->isEnabled() ? 0.85 : 0.3), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QPointF up[] = {{a, h / 2 - 2}, {w / 2, h / 8 + 1.25}, {w - a, h / 2 - 2}};
        const QPointF down[] = {{a, h / 2 + 2}, {w / 2, h - h / 8 - 1.25}, {w - a, h / 2 + 2}};
        painter.drawPolyline(up, 3);
        painter.drawPolyline(down, 3);
    }

private:
    NativeDropdownButton *_owner;
};

NativeDropdownButton::NativeDropdownButton(QList<NativeDropdownItem> items, Value value,
                                           std::function<void(const Value &)> onChanged, QWidget *child,
                                           Options options, QWidget *parent)
    : QWidget(parent), _items(std::move(items)), _value(std::move(value)), _onChanged(std::move(onChanged)),
      _options(options)
{
    setObjectName(QStringLiteral("NativeDropdownButton"));
    // Focus arrives only by Tab, never by click.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(rowHeight);
    accessibility::Control control;
    control.role = options.pullsDown ? QAccessible::ButtonMenu : QAccessible::ComboBox;
    control.state = [](QAccessible::State &state) { state.hasPopup = true; };
    control.value = [this] {
        const int index = selectedIndex();
        // A pull-down, or no matching item, reports an empty value.
        return _options.pullsDown || index < 0 ? QString() : _items[index].title;
    };
    control.press = [this] { openMenu(); };
    accessibility::describe(this, std::move(control));
    // Calls the base setEnabled directly, as setDropdownEnabled does.
    QWidget::setEnabled(options.enabled);

    auto *row = new QHBoxLayout(this);
    // Only the left and right insets are used; vertical margins are always 0.
    const QMargins insets = options.insets.value_or(QMargins(8, 0, 2, 0));
    row->setContentsMargins(insets.left(), 0, insets.right(), 0);
    row->setSpacing(0);
    // The leading stretch pushes the child and carets to the right edge. An icon-only button has
    // neither, so its child sits at the left inset.
    if (!options.iconOnly)
        row->addStretch(1);
    if (child) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(child, 0, Qt::AlignVCenter);
    }
    if (!options.iconOnly) {
        row->addSpacing(8);
        row->addWidget(new Carets(this), 0, Qt::AlignVCenter);
    }

    _dropdownId = DropdownManager::instance().registerDropdown(this);
    DropdownChannel::initialize();
    // Created after the id exists, because its callback sends updates that carry that id.
    _hover = new HoverWatch(this, [this](bool hovered) { onHoverChanged(hovered); });
}

NativeDropdownButton::~NativeDropdownButton()
{
    // Deleted first so no hover callback can run during teardown. A removal is then sent whether
    // or not anything was shown.
    delete _hover;
    sendRemoval();
    DropdownManager::instance().unregisterDropdown(_dropdownId);
}

void NativeDropdownButton::setItems(QList<NativeDropdownItem> items)
{
    // An already open keyboard QMenu keeps its old items.
    _items = std::move(items);
    // The native menu mirrors the items only while it exists.
    if (_isHovered)
        sendUpdate();
}

void NativeDropdownButton::setValue(const Value &value)
{
    _value = value;
    if (_isHovered)
        sendUpdate();
}

void NativeDropdownButton::setDropdownEnabled(bool enabled)
{
    _options.enabled = enabled;
    QWidget::setEnabled(enabled);
    if (_isHovered)
        sendUpdate();
}

int NativeDropdownButton::selectedIndex() const
{
    // An invalid or null value selects nothing. With duplicate values, the first match wins.
    if (!_value.isValid() || engine::isNull(_value))
        return -1;
    for (int i = 0; i < _items.size(); ++i) {
        if (engine::sameValue(_items[i].value, _value))
            return i;
    }
    return -1;
}

void NativeDropdownButton::handleSelection(qint64 index)
{
    // The index counts all items, including a pull-down's title item. Out-of-range indices are
    // ignored.
    if (index < 0 || index >= _items.size())
        return;
    if (_onChanged)
        _onChanged(_items[int(index)].value);
}

void NativeDropdownButton::onHoverChanged(bool hovered)
{
    _isHovered = hovered;
    update();
    // Children repaint too, since the carets' box depends on hover.
    for (QWidget *child : findChildren<QWidget *>())
        child->update();
    if (hovered) {
        sendUpdate();
    } else if (_nativeShown) {
        // Nothing was laid over a face that had no layout box, so leaving it sends nothing.
        sendRemoval();
    }
}

void NativeDropdownButton::sendUpdate()
{
    // Without a layout box nothing is sent, and _nativeShown keeps its previous value.
    if (!isLaidOut(this))
        return;
    const QRectF box = rectInSurface(this);
    _nativeShown = true;
    ValueList items;
    for (const NativeDropdownItem &item : _items)
        items.append(ValueMap{{QStringLiteral("title"), item.title}, {QStringLiteral("enabled"), item.enabled}});
    DropdownChannel::instance().updateNativeDropdown({
        {QStringLiteral("dropdownId"), _dropdownId},
        {QStringLiteral("items"), items},
        {QStringLiteral("x"), box.x()},
        {QStringLiteral("y"), box.y()},
        {QStringLiteral("width"), box.width()},
        {QStringLiteral("height"), box.height()},
        {QStringLiteral("selectedIndex"), qint64(selectedIndex())},
        {QStringLiteral("enabled"), _options.enabled},
        {QStringLiteral("remove"), false},
        {QStringLiteral("pullsDown"), _options.pullsDown},
    });
}

void NativeDropdownButton::sendRemoval()
{
    _nativeShown = false;
    // A removal carries every field with neutral values and remove set to true.
    DropdownChannel::instance().updateNativeDropdown({
        {QStringLiteral("dropdownId"), _dropdownId},
        {QStringLiteral("items"), ValueList()},
        {QStringLiteral("x"), qint64(0)},
        {QStringLiteral("y"), qint64(0)},
        {QStringLiteral("width"), qint64(0)},
        {QStringLiteral("height"), qint64(0)},
        {QStringLiteral("selectedIndex"), qint64(0)},
        {QStringLiteral("enabled"), false},
        {QStringLiteral("remove"), true},
        {QStringLiteral("pullsDown"), false},
    });
}

void NativeDropdownButton::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Keeps the host's native button over the face as it moves or resizes.
    if (_isHovered)
        sendUpdate();
}

void NativeDropdownButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_isHovered)
        sendUpdate();
}

void NativeDropdownButton::focusInEvent(QFocusEvent *)
{
    _isFocused = true;
    update();
}

void NativeDropdownButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Down opens the menu as well as Space, Return and Enter; any other key goes to the base
    // class.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMenu *NativeDropdownButton::openMenu()
{
    // A disabled button opens nothing and returns null.
    if (!isEnabled())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DropdownKeyboardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *current = nullptr;
    // A pull-down menu's first item is its title and is not listed.
    for (int i = _options.pullsDown ? 1 : 0; i < _items.size(); ++i) {
        QAction *action = menu->addAction(_items[i].title);
        action->setEnabled(_items[i].enabled);
        if (!_options.pullsDown) {
            action->setCheckable(true);
            // Only a pop-up menu shows checks; the current item's action is also used for
            // positioning.
            action->setChecked(i == selectedIndex());
            if (i == selectedIndex())
                current = action;
        }
        // Captures i, the index in the full item list, so a pull-down's skipped title keeps
        // indices aligned with handleSelection.
        connect(action, &QAction::triggered, this, [this, i] { handleSelection(i); });
    }
    // The menu opens 2 pixels below the button, with the current action placed at that point if
    // one exists.
    menu->popup(mapToGlobal(QPoint(0, height() + 2)), current);
    return menu;
}

void NativeDropdownButton::focusOutEvent(QFocusEvent *)
{
    _isFocused = false;
    update();
}

void NativeDropdownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset keeps the 0.5-wide border crisp.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A shown focus ring wins over the hover face. Without focus or hover, or when disabled, only
    // the children are visible.
    if (_isFocused && focusRing::isShown(this)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemGrey(0.35));
        painter.drawRoundedRect(face, 4, 4);
        focusRing::paint(painter, QRectF(rect()), 5);
        return;
    }
    if (!_isHovered || !isEnabled())
        return;
    // A faint shadow under a light vertical gradient with a hairline border.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, isDarkAppearance() ? 60 : 18));
    // The shadow is the face shifted down half a pixel.
    painter.drawRoundedRect(face.translated(0, 0.5), 5, 5);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    if (isDarkAppearance()) {
        gradient.setColorAt(0, QColor(255, 255, 255, 46));
        gradient.setColorAt(1, QColor(255, 255, 255, 28));
    } else {
        gradient.setColorAt(0, QColor(255, 255, 255));
        gradient.setColorAt(1, QColor(242, 242, 244));
    }
    painter.setBrush(gradient);
    painter.setPen(QPen(separatorColor(0.12), 0.5));
    painter.drawRoundedRect(face, 5, 5);
}
