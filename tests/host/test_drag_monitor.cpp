// The drag monitor on a real X server: the pointer is driven through XTest, which makes the same raw events as a
// mouse, and a drag's new content is a real change of the XdndSelection owner, as any drag source makes.
#include "host/drag_monitor/drag_monitor.h"
#include "host/drag_monitor/x11_mouse_event_source.h"
#include "tests/e2e/helpers/test_x_display.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

class DragMonitorTest : public QObject
{
    Q_OBJECT

    struct Sent {
        QString event;
        engine::Value arguments;
    };

    std::unique_ptr<TestXDisplay> _x;
    std::unique_ptr<DragMonitor> _monitor;
    QList<Sent> _sent;

    int count(const QString &event) const
    {
        return int(std::count_if(_sent.begin(), _sent.end(), [&](const Sent &s) { return s.event == event; }));
    }

    QStringList events() const
    {
        QStringList names;
        for (const Sent &s : _sent)
            names.append(s.event);
        return names;
    }

    // Alternating moves of `dx`, `dy`, `intervalMs` apart; the monitor reads them on this thread's event loop.
    void shake(int dx, int dy, int moves, int intervalMs)
    {
        for (int i = 0; i < moves; ++i) {
            const int sign = i % 2 == 0 ? 1 : -1;
            _x->moveBy(sign * dx, sign * dy);
            QTest::qWait(intervalMs);
        }
    }

    void startContentDrag()
    {
        _x->press();
        _x->moveBy(8, 0);
        QTest::qWait(30);
        _x->takeSelection("XdndSelection");
        _x->moveBy(8, 0);
        QTRY_COMPARE(count(QStringLiteral("dragStart")), 1);
    }

    QPointF screenSpace(QPoint x11) const
    {
        return QPointF(x11.x(), QGuiApplication::primaryScreen()->geometry().height() - x11.y());
    }

private Q_SLOTS:
    void init()
    {
        _x = std::make_unique<TestXDisplay>();
        QVERIFY(_x->isOpen());
        QString error;
        auto source = X11MouseEventSource::open(qgetenv("DISPLAY"), &error);
        QVERIFY2(source, qPrintable(error));
        _monitor = std::make_unique<DragMonitor>(std::move(source), [this](const QString &event, const engine::Value &arguments) {
            _sent.append({event, arguments});
        });
        _x->moveTo(600, 500);
        QTest::qWait(50);
        _sent.clear();
    }

    void cleanup()
    {
        _x->key("Shift_L", false);
        _x->release();
        QTest::qWait(50);
        _monitor.reset();
        _x.reset();
    }

    void plainPressAndShakeSendsNothing()
    {
        _x->press();
        shake(80, 0, 8, 20);
        _x->release();
        QTest::qWait(300);
        QVERIFY2(_sent.isEmpty(), qPrintable(events().join(u',')));
    }

    void contentDragSendsStartShakesAndOneConclude()
    {
        startContentDrag();
        shake(80, 0, 8, 20);
        QTRY_VERIFY(count(QStringLiteral("shakeDetected")) >= 1);
        QCOMPARE(count(QStringLiteral("dragStart")), 1);
        QCOMPARE(events().first(), QStringLiteral("dragStart"));

        // The last shake reports where the pointer is, in screen space (lower-left origin, y up).
        QTest::qWait(100);
        const engine::ValueList point = std::find_if(_sent.rbegin(), _sent.rend(), [](const Sent &s) {
                                            return s.event == u"shakeDetected";
                                        })->arguments.toList();
        QCOMPARE(point.size(), 2);
        QCOMPARE(engine::kindOf(point[0]), engine::Kind::Double);
        QCOMPARE(QPointF(point[0].toDouble(), point[1].toDouble()), screenSpace(_x->pointer()));

        _x->release();
        QTRY_COMPARE(count(QStringLiteral("dragConclude")), 1);
        QCOMPARE(events().last(), QStringLiteral("dragConclude"));
        QVERIFY(!_monitor->dragStarted());

        // A later plain click adds nothing.
        _x->press();
        _x->moveBy(10, 0);
        _x->release();
        QTest::qWait(200);
        QCOMPARE(count(QStringLiteral("dragConclude")), 1);
        QCOMPARE(count(QStringLiteral("dragStart")), 1);
    }

    void slowShakeSendsNoShake()
    {
        startContentDrag();
        // 10 points every 150 ms is about 67 points per second.
        shake(10, 0, 8, 150);
        _x->release();
        QTRY_COMPARE(count(QStringLiteral("dragConclude")), 1);
        QCOMPARE(count(QStringLiteral("shakeDetected")), 0);
    }

    void verticalShakeQualifies()
    {
        startContentDrag();
        shake(0, 80, 8, 20);
        QTRY_VERIFY(count(QStringLiteral("shakeDetected")) >= 1);
    }

    void shiftCountsAsShakeAtOnce()
    {
        _x->key("Shift_L", true);
        startContentDrag();
        // The first dragged event after "dragStart" already reports a shake, without any shaking.
        QTRY_COMPARE(count(QStringLiteral("shakeDetected")), 1);
        QCOMPARE(events(), (QStringList{QStringLiteral("dragStart"), QStringLiteral("shakeDetected")}));
        _x->moveBy(5, 0);
        QTRY_COMPARE(count(QStringLiteral("shakeDetected")), 2);
    }

    void contentFromBeforeThePressDoesNotCount()
    {
        _x->takeSelection("XdndSelection");
        QTest::qWait(50);
        _x->press();
        shake(80, 0, 8, 20);
        _x->release();
        QTest::qWait(300);
        QVERIFY2(_sent.isEmpty(), qPrintable(events().join(u',')));
    }

    void otherButtonsAreNotWatched()
    {
        _x->press(3);
        _x->takeSelection("XdndSelection");
        shake(80, 0, 8, 20);
        _x->release(3);
        QTest::qWait(300);
        QVERIFY2(_sent.isEmpty(), qPrintable(events().join(u',')));
    }
};

QTEST_MAIN(DragMonitorTest)
#include "test_drag_monitor.moc"
