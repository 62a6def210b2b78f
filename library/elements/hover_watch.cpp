/*
 * Tracks whether the pointer is over a widget by hit-testing positions instead of relying on the
 * enter and leave events the widget itself receives. A single application-wide filter sees mouse
 * moves, presses, releases, enters and leaves for every widget. For each one it passes the
 * top-level window and the global position to every registered HoverWatch. Each watch tests that
 * point against its own widget's rectangle and calls its callback only when the answer changes.
 * Watches join the filter's list when constructed, leave it when destroyed, and also filter their
 * own widget to catch Hide.
 */
#include "library/elements/hover_watch.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace {

// One application-wide filter serves every watch.
class HoverFilter : public QObject
{
public:
    static HoverFilter &instance()
    {
        // Created once on first use and installed on the application; it is never deleted, so it
        // stays installed for the rest of the program.
        static auto *filter = [] {
            auto *f = new HoverFilter;
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    QList<HoverWatch *> watches;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // While a popup such as a QMenu is active, every event is skipped, so hover states stay
        // frozen. Returning false always lets the event reach its receiver.
        if (watches.isEmpty() || QApplication::activePopupWidget())
            return false;
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPointF global = mouse->globalPosition();
            // An event nobody accepts travels up the parents; one look per pointer event is enough.
            const SeenEvent seen {event->type(), mouse->timestamp(), global};
            // A move bubbling from a child to its parent arrives again with the same type,
            // timestamp and position, and is dropped here.
            if (seen == _lastSeen)
                break;
            _lastSeen = seen;
            // The loop walks a copy, so a callback that adds or removes a watch does not alter the
            // list being iterated.
            for (HoverWatch *watch : QList<HoverWatch *>(watches))
                watch->evaluate(widget->window(), global);
            break;
        }
        case QEvent::Enter: {
            const QPointF global = static_cast<QEnterEvent *>(event)->globalPosition();
            for (HoverWatch *watch : QList<HoverWatch *>(watches))
                watch->evaluate(widget->window(), global);
            break;
        }
        case QEvent::Leave:
            // Only leaving a whole window means the pointer left; leaving a child is followed by moves.
            if (widget->isWindow()) {
                // A null window makes every watch report not hovered.
                for (HoverWatch *watch : QList<HoverWatch *>(watches))
                    watch->evaluate(nullptr, {});
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct SeenEvent
    {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPointF global;
        bool operator==(const SeenEvent &) const = default;
    };
    SeenEvent _lastSeen;
};

} // namespace

// Parented to the widget so it goes away with it. It also filters the widget itself to see Hide.
HoverWatch::HoverWatch(QWidget *widget, std::function<void(bool)> onChange)
    : QObject(widget), _widget(widget), _onChange(std::move(onChange))
{
    widget->installEventFilter(this);
    HoverFilter::instance().watches.append(this);
}

HoverWatch::~HoverWatch()
{
    HoverFilter::instance().watches.removeAll(this);
}

void HoverWatch::evaluate(const QWidget *window, QPointF globalPos)
{
    bool over = false;
    // The point counts only if the widget still exists, is visible and shares the event's window.
    // Example: a 20×20 widget at global (100,100) with the pointer at (110,105) maps to (10,5),
    // which is inside.
    if (window && _widget && _widget->isVisible() && _widget->window() == window)
        over = _widget->rect().contains(_widget->mapFromGlobal(globalPos).toPoint());
    setHovered(over);
}

void HoverWatch::setHovered(bool hovered)
{
    // Repeated identical states call nothing, so the callback sees only transitions.
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    if (_onChange)
        _onChange(hovered);
}

bool HoverWatch::eventFilter(QObject *watched, QEvent *event)
{
    // A face that disappears cannot stay hovered.
    if (watched == _widget && event->type() == QEvent::Hide)
        setHovered(false);
    return false;
}
