#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

struct _XDisplay;

// A test's own connection to an X server: moves the pointer and presses buttons and keys through XTest, which
// makes the same raw input events a real mouse does (a pointer warp makes none), and looks up windows.
class TestXDisplay
{
public:
    // The display named, or $DISPLAY.
    explicit TestXDisplay(const QByteArray &name = {});
    ~TestXDisplay();
    TestXDisplay(const TestXDisplay &) = delete;
    TestXDisplay &operator=(const TestXDisplay &) = delete;

    bool isOpen() const { return _display != nullptr; }
    QSize screenSize() const;

    void moveTo(int x, int y);
    void moveBy(int dx, int dy);
    void press(int button = 1);
    void release(int button = 1);
    // A key by its keysym name, e.g. "Shift_L" or "Escape".
    void key(const char *keysymName, bool down);
    QPoint pointer() const;

    // Becomes the owner of the selection, as a drag source does with "XdndSelection" when its drag starts.
    void takeSelection(const char *selection);

    struct WindowState {
        unsigned long id = 0;
        QRect geometry; // in root coordinates
        bool mapped = false;
    };
    // The window directly under the root whose name is `title`; of several, a mapped one, then the largest.
    std::optional<WindowState> findWindow(const QString &title) const;
    std::optional<WindowState> windowState(unsigned long id) const;

private:
    _XDisplay *_display = nullptr;
    unsigned long _selectionWindow = 0;
};
