#pragma once

#include "engine/value.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class HoverWatch;

struct NativeDropdownItem {
    QString title;
    engine::Value value;
    bool enabled = true;
};

// A dropdown whose face the app draws and whose menu is the system's: while the pointer is over the face, the
// host keeps an invisible native pop-up button exactly over it, which opens the menu and reports the choice back
// by index. `pullsDown` makes it a pull-down menu whose first item is the title item. From the keyboard (Space,
// Enter or Down once Tab has reached it) or a screen reader's press, which have no pointer to lay the native
// button under, it opens the same menu itself. Name it with setAccessibleName.
class NativeDropdownButton : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        bool enabled = true;
        bool pullsDown = false;
        bool iconOnly = false;
        std::optional<QMargins> insets; // default: 8 left, 2 right
    };

    NativeDropdownButton(QList<NativeDropdownItem> items, engine::Value value,
                         std::function<void(const engine::Value &)> onChanged, QWidget *child, Options options,
                         QWidget *parent = nullptr);
    ~NativeDropdownButton() override;

    void setItems(QList<NativeDropdownItem> items);
    void setValue(const engine::Value &value);
    void setDropdownEnabled(bool enabled);

    const QList<NativeDropdownItem> &items() const { return _items; }
    const QString &dropdownId() const { return _dropdownId; }
    bool isHovered() const { return _isHovered; }
    bool isFocused() const { return _isFocused; }
    // The index of the first item whose value equals `value`; -1 when none does.
    int selectedIndex() const;

    // Called by the manager with the index the host reported.
    void handleSelection(qint64 index);
    // Opens the menu at the button, as the keyboard does; it deletes itself when closed.
    class QMenu *openMenu();

    static constexpr int rowHeight = 20;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Carets;
    void onHoverChanged(bool hovered);
    void sendUpdate();
    void sendRemoval();

    QList<NativeDropdownItem> _items;
    engine::Value _value;
    std::function<void(const engine::Value &)> _onChanged;
    Options _options;
    QString _dropdownId;
    bool _isHovered = false;
    bool _isFocused = false;
    bool _nativeShown = false; // an update was sent and no removal since
    HoverWatch *_hover;
};
