#include "host/drag_monitor/shake_test.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<ShakeSample>)

namespace {

// Samples along one axis: positions given as offsets from 500, evenly spaced in time.
QList<ShakeSample> samples(const QList<double> &offsets, double interval, bool vertical = false)
{
    QList<ShakeSample> list;
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        const QPointF position = vertical ? QPointF(500, 500 + offsets[i]) : QPointF(500 + offsets[i], 500);
        list.append({position, 10.0 + double(i) * interval});
    }
    return list;
}

} // namespace

class ShakeTestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<QList<ShakeSample>>("samples");
        QTest::addColumn<bool>("shake");

        // Five steps of 60 points alternating: four reversals in 0.25 s, 1200 points per second.
        const QList<double> fourReversals{0, 60, 0, 60, 0, 60};
        QTest::newRow("four reversals, fast") << samples(fourReversals, 0.05) << true;
        // The same path over 0.9 s: 300 / 0.9 = 333 points per second.
        QTest::newRow("four reversals, just within a second") << samples(fourReversals, 0.18) << true;
        // 300 points in 1.6 s is under 200 points per second.
        QTest::newRow("four reversals, too slow") << samples(fourReversals, 0.32) << false;
        // Exactly 200 points per second passes: 250 points in 1.25 s.
        QTest::newRow("exactly the minimum speed") << samples({0, 50, 0, 50, 0, 50}, 0.25) << true;
        QTest::newRow("three reversals") << samples({0, 60, 0, 60, 0}, 0.05) << false;
        QTest::newRow("vertical only") << samples(fourReversals, 0.05, true) << true;
        QTest::newRow("three samples, two reversals") << samples({0, 500, 0}, 0.001) << false;
        QTest::newRow("two samples") << samples({0, 500}, 0.001) << false;
        QTest::newRow("no samples") << QList<ShakeSample>() << false;
        // A pause keeps the last direction: the steps after it still reverse against the one before it.
        QTest::newRow("pauses do not reset the direction") << samples({0, 60, 60, 0, 0, 60, 0, 60}, 0.03) << true;
        QTest::newRow("one direction only") << samples({0, 60, 120, 180, 240, 300}, 0.01) << false;
        QList<ShakeSample> diagonal;
        // Reversals split across the axes do not add up: two on x, two on y.
        for (const QPointF &p : {QPointF(0, 0), QPointF(50, 0), QPointF(0, 0), QPointF(50, 0), QPointF(50, 50),
                                 QPointF(50, 0), QPointF(50, 50)})
            diagonal.append({p, 10.0 + 0.02 * double(diagonal.size())});
        QTest::newRow("two reversals on each axis") << diagonal << false;
    }

    void verdict()
    {
        QFETCH(QList<ShakeSample>, samples);
        QFETCH(bool, shake);
        QCOMPARE(isShake(samples), shake);
    }

    void oldSamplesAreDropped()
    {
        ShakeSamples kept;
        // A qualifying shake, then a pause of more than a second: what came before no longer counts.
        double t = 10.0;
        bool shook = false;
        for (double x : {0.0, 60.0, 0.0, 60.0, 0.0, 60.0}) {
            shook = kept.addAndTest(QPointF(x, 0), t);
            t += 0.05;
        }
        QVERIFY(shook);
        QVERIFY(!kept.addAndTest(QPointF(0, 0), t + 1.2));
        QCOMPARE(kept.samples().size(), 1);
        // Four reversals are needed again from here.
        t += 1.2;
        for (double x : {60.0, 0.0, 60.0}) {
            t += 0.05;
            QVERIFY(!kept.addAndTest(QPointF(x, 0), t));
        }
        QVERIFY(kept.addAndTest(QPointF(0, 0), t + 0.05) == false);
        QVERIFY(kept.addAndTest(QPointF(60, 0), t + 0.1));
    }

    void windowKeepsOnlyTheLastSecond()
    {
        ShakeSamples kept;
        for (int i = 0; i <= 300; ++i)
            kept.addAndTest(QPointF(i, 0), 10.0 + i * 0.01);
        // From 3.0 s back to 2.0 s inclusive: 101 samples.
        QCOMPARE(kept.samples().size(), 101);
        QCOMPARE(kept.samples().first().time, 10.0 + 200 * 0.01);
        // The newest sample always stays, however long the pause before it.
        kept.addAndTest(QPointF(0, 0), 100.0);
        QCOMPARE(kept.samples().size(), 1);
    }

    void clearForgetsEverything()
    {
        ShakeSamples kept;
        for (double x : {0.0, 60.0, 0.0, 60.0, 0.0})
            kept.addAndTest(QPointF(x, 0), 10.0 + x / 1000);
        kept.clear();
        QVERIFY(kept.samples().isEmpty());
        QVERIFY(!kept.addAndTest(QPointF(60, 0), 11.0));
    }
};

QTEST_GUILESS_MAIN(ShakeTestTest)
#include "test_shake_test.moc"
