#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <memory>

// A window that draws nothing and takes drags along a rectangle of the screen: it tells when a drag reaches it,
// and never accepts the drop itself. One implementation per windowing system; where none exists there is none.
class EdgeStrip : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // `area` in the windowing system's own pixels. A placed strip is shown above other windows.
    virtual void showAt(const QRect &area) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;

Q_SIGNALS:
    // A drag is over the strip at `position` (in the windowing system's pixels, from the top-left of the screen).
    void dragEntered(QPoint position);
};

// The strip for the display the program runs on, or null where drags cannot be caught this way.
std::unique_ptr<EdgeStrip> createEdgeStrip();
