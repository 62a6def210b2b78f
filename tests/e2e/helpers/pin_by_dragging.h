#pragma once

#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <functional>

// Pins `files` as a user does: drags them out of another program (the drag_source helper at (100, 600)), shakes
// the pointer so the panel opens above it, and lets go over the panel's pin button. The panel then shows the
// shelf in `pin` mode with the files selected. False, with the program's output in `error`, when a step fails.
// `whileOpen` runs once the panel shows, with the drag still under way.
inline bool pinByDragging(AppUnderTest &app, TestXDisplay &x, const QStringList &files, QString *error,
                          const std::function<void()> &whileOpen = {})
{
    QStringList arguments{QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("600")};
    for (const QString &file : files)
        arguments << QStringLiteral("--file") << file;
    QProcess source;
    source.setProcessEnvironment(app.environment());
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"), arguments);
    auto fail = [&](const QString &step) {
        *error = step + QStringLiteral("\n") + app.lines().join(u'\n');
        source.kill();
        source.waitForFinished();
        return false;
    };
    QByteArray output;
    if (!QTest::qWaitFor([&] { return (output += source.readAll()).contains("ready"); }, 10000))
        return fail(QStringLiteral("the drag source did not show"));

    x.moveTo(180, 680);
    x.press();
    for (int i = 0; i < 12; ++i) {
        x.moveBy(20, 0);
        QTest::qWait(20);
    }
    QTest::qWait(200);
    for (int i = 0; i < 8; ++i) {
        x.moveBy(i % 2 == 0 ? -80 : 80, 0);
        QTest::qWait(25);
    }
    WindowInfo panel;
    if (!app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.width() == 66; }, 10000, &panel))
        return fail(QStringLiteral("the shake did not open the panel"));
    if (whileOpen)
        whileOpen();

    // Into the panel, over its first side button, and let go.
    const QPoint target = panel.geometry.topLeft() + QPoint(panel.geometry.width() - 33, 40);
    const QPoint from = x.pointer();
    for (int i = 1; i <= 10; ++i) {
        x.moveTo(from.x() + (target.x() - from.x()) * i / 10, from.y() + (target.y() - from.y()) * i / 10);
        QTest::qWait(30);
    }
    QTest::qWait(300);
    x.release();
    if (!app.waitForLine(QStringLiteral("Items changed: %1 items").arg(files.size()), 10000))
        return fail(QStringLiteral("the drop pinned nothing"));
    source.kill();
    source.waitForFinished();
    return true;
}
