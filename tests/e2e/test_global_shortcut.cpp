// The global shortcut with the real program on an X server of its own, where no desktop offers a shortcut service:
// the program grabs Ctrl+Alt+P on the server, and the keys, sent as a keyboard sends them (XTest), show the panel
// at the pointer and hide it again, with NumLock or CapsLock on as well; and a screen reader meets the settings that
// choose the drop zone and the shortcut.
#include "tests/e2e/helpers/pin_by_dragging.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/app_under_test.h"
#include "tests/support/screen_reader.h"

#include <QTest>

class GlobalShortcutEndToEndTest : public QObject
{
    Q_OBJECT

    static QString writeFile(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    static void pressShortcut(TestXDisplay &x)
    {
        x.key("Control_L", true);
        x.key("Alt_L", true);
        x.key("p", true);
        x.key("p", false);
        x.key("Alt_L", false);
        x.key("Control_L", false);
    }

    static void toggleLock(TestXDisplay &x, const char *lock)
    {
        x.key(lock, true);
        x.key(lock, false);
    }

private Q_SLOTS:
    void shortcutShowsThePanelAtThePointerAndHidesIt()
    {
        AppUnderTest app;
        // No session bus: the desktop's shortcut service is not there, so the program grabs the keys itself.
        app.addEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + app.home() + QStringLiteral("/no-bus"));
        QVERIFY2(app.start() && app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000),
                 qPrintable(app.error() + app.lines().join(u'\n')));
        QVERIFY2(app.waitForLine(QStringLiteral("Global shortcut Ctrl+Alt+P grabbed on the X server")), qPrintable(app.lines().join(u'\n')));
        TestXDisplay x(app.display().toUtf8());
        QVERIFY(x.isOpen());
        // The app library places its sidebar once at start, a moment after that line; keys pressed sooner would
        // race with it.
        QTest::qWait(1000);

        struct Step {
            QPoint pointer;
            const char *lock; // toggled before the keys, and back after
            bool shows;
        };
        const Step steps[] = {
            {{700, 500}, nullptr, true},
            {{700, 500}, "Num_Lock", false},
            {{1200, 300}, "Caps_Lock", true},
            {{1200, 300}, nullptr, false},
        };
        for (const Step &step : steps) {
            const QByteArray where = QStringLiteral("at %1,%2 with %3").arg(step.pointer.x()).arg(step.pointer.y()).arg(QLatin1String(step.lock ? step.lock : "no lock")).toUtf8();
            x.moveTo(step.pointer.x(), step.pointer.y());
            if (step.lock)
                toggleLock(x, step.lock);
            pressShortcut(x);
            if (step.lock)
                toggleLock(x, step.lock);
            WindowInfo panel;
            if (step.shows) {
                QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); }, 10000, &panel),
                         where.constData());
                // Centred at the pointer.
                const QPoint off = panel.geometry.center() - step.pointer;
                QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                         qPrintable(QStringLiteral("panel at %1,%2 %3x%4").arg(panel.geometry.x()).arg(panel.geometry.y()).arg(panel.geometry.width()).arg(panel.geometry.height())));
            } else {
                QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return !w.viewable; }, 10000, &panel), where.constData());
            }
        }
    }

    void settingsWindowTellsAScreenReaderAboutTheShortcut()
    {
        AppUnderTest app;
        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        QVERIFY2(app.start() && app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000) &&
                     app.waitForLine(QStringLiteral("Global shortcut Ctrl+Alt+P grabbed on the X server")),
                 qPrintable(app.error() + app.lines().join(u'\n')));
        TestXDisplay x(app.display().toUtf8());
        // The shelf's header, where the settings button is, shows once something is pinned.
        QString error;
        QVERIFY2(pinByDragging(app, x, {writeFile(app.home() + QStringLiteral("/notes.txt"))}, &error), qPrintable(error));
        ScreenReader reader(app);
        QVERIFY2(reader.waitFor(QStringLiteral("push button"), QStringLiteral("Settings")), qPrintable(reader.lastError()));
        QVERIFY(reader.press(QStringLiteral("push button"), QStringLiteral("Settings")));

        // On this platform a combo box is named by its value and labelled by its title (a relation).
        const auto edge = reader.waitFor(QStringLiteral("combo box"), QStringLiteral("Off"));
        QVERIFY2(edge, qPrintable(reader.lastError()));
        QCOMPARE(edge->description, QStringLiteral("Open the panel when a drag reaches this edge of the screen, no shake needed"));
        QVERIFY(edge->has(QStringLiteral("focusable")));
        const auto field = reader.waitFor(QStringLiteral("text"), QStringLiteral("Global Shortcut"));
        QVERIFY2(field, qPrintable(reader.lastError()));
        QVERIFY2(field->description.contains(QStringLiteral("Works in every program.")), qPrintable(field->description));
        QVERIFY(field->has(QStringLiteral("focusable")));

        QVERIFY(reader.press(QStringLiteral("push button"), QStringLiteral("Clear Shortcut")));
        QVERIFY(reader.waitUntil(QStringLiteral("text"), QStringLiteral("Global Shortcut"), [](const AccessibleNode &node) {
            return node.description.contains(QStringLiteral("No shortcut is set."));
        }));
        QVERIFY(app.waitForLine(QStringLiteral("Global shortcut off")));
    }
};

QTEST_GUILESS_MAIN(GlobalShortcutEndToEndTest)
#include "test_global_shortcut.moc"
