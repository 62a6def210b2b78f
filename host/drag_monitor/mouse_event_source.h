#pragma once

#include <QObject>
#include <QPointF>

#include <memory>

// Left-button events of the whole screen (every application's, not only ours), plus what the drag monitor reads
// on each of them. One implementation per windowing system; where none can watch, there is none.
class MouseEventSource : public QObject
{
    Q_OBJECT
public:
    struct Pointer {
        QPointF position; // screen space: lower-left origin of the primary screen, y up
        bool shift = false;
    };

    using QObject::QObject;

    // Grows by one each time something new is put on the drag pasteboard.
    virtual quint64 dragPasteboardChangeCount() const = 0;
    virtual Pointer pointer() = 0;

Q_SIGNALS:
    void leftMouseDown();
    // The pointer moved while the left button is held.
    void leftMouseDragged();
    void leftMouseUp();
};

// The source for the display the program runs on, or null (logged once) where global watching is not possible.
std::unique_ptr<MouseEventSource> createMouseEventSource();
