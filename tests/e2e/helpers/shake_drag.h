#pragma once

// A user's drag with a shake, for the end-to-end tests: another program offers a file, the pointer pulls it out,
// shakes, and lets go over a point.

#include "tests/e2e/helpers/test_x_display.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace shakeDrag {

// Starts the drag source program at (100, 600) offering `files`; true once it is ready to be dragged from.
inline bool startSource(QProcess &source, const QProcessEnvironment &environment, const QStringList &files,
                        int timeoutMs = 10000)
{
    QStringList arguments{QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("600")};
    for (const QString &file : files)
        arguments << QStringLiteral("--file") << file;
    source.setProcessEnvironment(environment);
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"), arguments);
    QByteArray output;
    return QTest::qWaitFor([&] { return (output += source.readAll()).contains("ready"); }, timeoutMs);
}

// Presses on the source and pulls the file out of it; the drag is then under way.
inline void pull(TestXDisplay &x)
{
    x.moveTo(180, 680);
    x.press();
    for (int i = 0; i < 12; ++i) {
        x.moveBy(20, 0);
        QTest::qWait(20);
    }
    QTest::qWait(200);
}

// Presses on the source, pulls the file out of it, then shakes left and right.
inline void pullAndShake(TestXDisplay &x)
{
    pull(x);
    for (int i = 0; i < 8; ++i) {
        x.moveBy(i % 2 == 0 ? -80 : 80, 0);
        QTest::qWait(25);
    }
}

// Carries the drag to `target` in small steps, still holding it.
inline void carryTo(TestXDisplay &x, QPoint target)
{
    const QPoint from = x.pointer();
    for (int i = 1; i <= 10; ++i) {
        x.moveTo(from.x() + (target.x() - from.x()) * i / 10, from.y() + (target.y() - from.y()) * i / 10);
        QTest::qWait(30);
    }
}

// Carries the drag to `target` in small steps and lets go there.
inline void dropAt(TestXDisplay &x, QPoint target)
{
    carryTo(x, target);
    // A small nudge over the target, so the drag source has sent its final position before the release.
    QTest::qWait(200);
    x.moveBy(1, 0);
    QTest::qWait(100);
    x.moveBy(-1, 0);
    QTest::qWait(300);
    x.release();
}

} // namespace shakeDrag
