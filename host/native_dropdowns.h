#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class NativePopUpButton;

// The host side of the dropdown channel: invisible pop-up buttons laid over the app library's drawn dropdowns.
// A click on one opens a real menu at the control; the choice goes back as "onDropdownMenuSelected".
class NativeDropdowns : public QObject
{
    Q_OBJECT
public:
    static constexpr auto channelName = "local.dropnest.macos/dropdown";

    NativeDropdowns(engine::MessengerEndpoint *endpoint, QWidget *surface, QObject *parent = nullptr);
    ~NativeDropdowns() override;

    engine::MethodChannel *channel() const { return _channel; }
    // `dropdownButtons`: the pop-up button laid over each dropdown, by id.
    NativePopUpButton *button(const QString &dropdownId) const { return _buttons.value(dropdownId); }
    qsizetype buttonCount() const { return _buttons.size(); }

    // The target of every pop-up button: reports its chosen index for the id it is registered under.
    void handlePopUpButtonAction(NativePopUpButton *sender);

private:
    engine::MethodResult updateNativeDropdown(const engine::Value &arguments);

    engine::MethodChannel *_channel;
    QPointer<QWidget> _surface;
    QHash<QString, NativePopUpButton *> _buttons;
};

// An invisible control over a drawn dropdown that opens the menu: a pop-up menu of choices, or a pull-down menu
// whose first item is the title item and is not listed.
class NativePopUpButton : public QWidget
{
    Q_OBJECT
public:
    struct Item {
        QString title;
        bool enabled;
    };

    NativePopUpButton(NativeDropdowns *owner, QWidget *surface);

    void setItems(QList<Item> items) { _items = std::move(items); }
    const QList<Item> &items() const { return _items; }
    void setPullsDown(bool pullsDown) { _pullsDown = pullsDown; }
    bool pullsDown() const { return _pullsDown; }
    void selectItem(int index) { _selectedIndex = index; }
    int indexOfSelectedItem() const { return _selectedIndex; }

    // Opens the menu at the control, as a click does; returns it (it deletes itself when closed).
    class QMenu *openMenu();
    // Chooses item `index` as the user would in the open menu.
    void choose(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    NativeDropdowns *_owner;
    QList<Item> _items;
    bool _pullsDown = false;
    int _selectedIndex = 0;
};
