#pragma once

#include <QWidget>

#include <functional>

class DropTarget;
class Tween;

// One round button of the mode sidebar. It is also a drop target, labelled "side-button-" and its name, so items
// can be dropped straight onto a mode. Tab reaches it and Space or Enter taps it; to a screen reader it is a push
// button named by its title, described by its description and checked while its mode is on.
class SideButton : public QWidget
{
    Q_OBJECT
public:
    struct Config {
        QString icon;
        QString name;
        QString title; // what a screen reader calls it, e.g. "Pin"
        QString description;
        bool selected = false;
        std::function<void(const QStringList &items)> onDrop;
        std::function<void(const QString &description)> onTooltipShow;
        std::function<void()> onTooltipHide;
        std::function<void()> onTap;
    };

    static constexpr int diameter = 48;

    explicit SideButton(Config config, QWidget *parent = nullptr);
    ~SideButton() override;

    void setSelected(bool selected);
    const Config &config() const { return _config; }
    bool isSelected() const { return _config.selected; }
    bool isHighlighted() const { return _highlighted; }
    bool isPressed() const { return _pressed; }
    DropTarget *dropTarget() const { return _dropTarget; }

    // Colours of the current state, as drawn once animations settle.
    QColor targetFill() const;
    QColor targetRing() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Face;
    friend class Face;

    void setHighlighted(bool highlighted);
    void setPressed(bool pressed);
    void refreshLook();
    void tap();

    Config _config;
    bool _highlighted = false;
    bool _pressed = false;
    Face *_face;
    DropTarget *_dropTarget;
    Tween *_fill;
    Tween *_ring;
    Tween *_iconScale;
    Tween *_iconOpacity;
    Tween *_pressScale;
};
