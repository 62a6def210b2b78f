/*
 * Draws the keyboard focus ring and decides when it shows. A single application-wide event filter,
 * made on first use, records whether a key or a mouse press came last and repaints the focused
 * widget when that flips; isShown combines this with focus and the active window, and both paint
 * overloads stroke the same 2-unit accent outline.
 */
#include "library/elements/focus_ring.h"

#include "library/elements/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace focusRing {

namespace {

constexpr qreal width = 2;

// Follows whether the keyboard or the pointer was used last, and repaints the focused control when that flips.
class InputWatch : public QObject
{
public:
    // Parented to the application so it lives as long as qApp, which must exist before first use.
    InputWatch() : QObject(qApp) { qApp->installEventFilter(this); }

    bool keyboardInUse() const { return _keyboard; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        // ShortcutOverride is sent for a key press before shortcut handling, so a key consumed as
        // a shortcut still counts as keyboard use.
        case QEvent::ShortcutOverride:
            setKeyboard(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            setKeyboard(false);
            break;
        default:
            break;
        }
        // Events are only observed, never consumed.
        return false;
    }

private:
    void setKeyboard(bool keyboard)
    {
        if (keyboard == _keyboard)
            return;
        _keyboard = keyboard;
        // Only the focused widget can show a ring, so repainting it alone is enough.
        if (QWidget *focused = QApplication::focusWidget())
            focused->update();
    }

    bool _keyboard = false;
};

InputWatch &inputWatch()
{
    static InputWatch *watch = new InputWatch;
    return *watch;
}

QColor ringColor()
{
    return accentBlue(0.75);
}

} // namespace

bool isShown(const QWidget *widget)
{
    return inputWatch().keyboardInUse() && widget->hasFocus() && widget->isActiveWindow();
}

void paint(QPainter &painter, const QRectF &rect, qreal radius)
{
    QPainterPath outline;
    // The stroke is centred on the path, so insetting by half the 2-unit width keeps the ring
    // inside rect; the radius shrinks by the same 1 to follow the corner, and never goes below 0.
    const QRectF inside = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    outline.addRoundedRect(inside, qMax<qreal>(0, radius - width / 2), qMax<qreal>(0, radius - width / 2));
    paint(painter, outline);
}

void paint(QPainter &painter, const QPainterPath &outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ringColor(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

} // namespace focusRing
