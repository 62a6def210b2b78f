#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class Tween;

// A small frosted button for headers: an icon, a title, or both. Without an action it is disabled: the pointer
// shows "not allowed" and presses do nothing. Hovering lightens it, pressing shrinks it to 0.97. Tab reaches it,
// Space or Enter presses it; to a screen reader it is a push button named by its title (an icon-only button
// needs setAccessibleName).
class GlassButton : public QWidget
{
    Q_OBJECT
public:
    struct Look {
        qreal cornerRadius = 6;
        std::optional<qreal> borderRadius; // the hairline's own radius; the corner radius when none
        qreal spacing = 4;                 // around and between the icon and the title
        bool plain = false;                // no frosted fill until hovered
        bool prominent = false;            // tinted with the accent colour
        qreal iconSize = 14;
        std::optional<QColor> contentColor; // the icon's and title's colour instead of the style's own
        qreal titleSize = 12;
    };

    GlassButton(const QString &icon, const QString &title, std::function<void()> action, Look look,
                QWidget *parent = nullptr);
    ~GlassButton() override;

    void setAction(std::function<void()> action);
    void setIcon(const QString &icon);
    const QString &icon() const { return _icon; }
    const QString &title() const { return _title; }
    bool hasAction() const { return bool(_action); }
    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setPressed(bool pressed);
    void refreshEnabledLook();
    void activate();

    QString _icon;
    QString _title;
    std::function<void()> _action;
    Look _look;
    bool _hovered = false;
    bool _pressed = false;
    Tween *_hover;
    Tween *_scale;
};
