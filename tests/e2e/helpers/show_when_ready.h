#pragma once

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

// Shows a helper window at (x, y) and prints "ready" once the X server has exposed it, which is when the test
// driving the helper may start pointing at it.
inline void showWhenReady(QWidget &window, int x, int y)
{
    window.setGeometry(x, y, 160, 160);
    window.show();
    auto *ready = new QTimer(&window);
    QObject::connect(ready, &QTimer::timeout, &window, [&window, ready] {
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            ready->stop();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    ready->start(20);
}
