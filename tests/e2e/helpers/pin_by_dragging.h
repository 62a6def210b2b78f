#pragma once

#include "tests/e2e/helpers/shake_drag.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>

// Pins `files` as a user does: drags them out of another program (the drag_source helper at (100, 600)), shakes
// the pointer so the panel opens above it, and lets go over the panel's pin button. The panel then shows the
// shelf in `pin` mode with the files selected. False, with the program's output in `error`, when a step fails.
// `whileOpen` runs once the panel shows, with the drag still under way. `sideButton` picks another side button to
// drop on (0 pin, 1 minify, 2 archive, 3 tools).
inline bool pinByDragging(AppUnderTest &app, TestXDisplay &x, const QStringList &files, QString *error,
                          const std::function<void()> &whileOpen = {}, int sideButton = 0)
{
    QProcess source;
    auto fail = [&](const QString &step) {
        *error = step + QStringLiteral("\n") + app.lines().join(u'\n');
        source.kill();
        source.waitForFinished();
        return false;
    };
    if (!shakeDrag::startSource(source, app.environment(), files, 30000))
        return fail(QStringLiteral("the drag source did not show"));
    shakeDrag::pullAndShake(x);
    WindowInfo panel;
    if (!app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.width() == 66; }, 20000, &panel))
        return fail(QStringLiteral("the shake did not open the 66-point sidebar (last seen %1 wide, %2)")
                        .arg(panel.geometry.width())
                        .arg(panel.viewable ? QStringLiteral("shown") : QStringLiteral("hidden")));
    if (whileOpen)
        whileOpen();

    // Into the panel, over the side button (48 points tall, 8 apart), and let go.
    const QPoint target = panel.geometry.topLeft() + QPoint(panel.geometry.width() - 33, 40 + 56 * sideButton);
    shakeDrag::dropAt(x, target);
    if (!app.waitForLine(QStringLiteral("Items changed: %1 items").arg(files.size()), 20000))
        return fail(QStringLiteral("the drop pinned nothing"));
    source.kill();
    source.waitForFinished();
    return true;
}
