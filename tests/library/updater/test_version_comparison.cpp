#include "library/services/updater/version_comparison.h"

#include <QTest>

// Version order as people read it, one table: each row is checked both ways round.
class TestVersionComparison : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<int>("expected"); // -1: older < newer; 0: equal

        QTest::newRow("numbers, not text") << "1.9" << "1.10" << -1;
        QTest::newRow("patch") << "1.2.3" << "1.2.4" << -1;
        QTest::newRow("major beats minor") << "1.99.99" << "2.0" << -1;
        QTest::newRow("trailing zeros") << "2.0" << "2.0.0" << 0;
        QTest::newRow("trailing zeros, more") << "2" << "2.0.0.0" << 0;
        QTest::newRow("same") << "0.1.0" << "0.1.0" << 0;
        QTest::newRow("leading v") << "v1.2" << "1.2" << 0;
        QTest::newRow("build metadata ignored") << "1.2+build.7" << "1.2+build.9" << 0;
        QTest::newRow("pre-release before release") << "2.0-beta" << "2.0" << -1;
        QTest::newRow("attached pre-release") << "2.0b1" << "2.0" << -1;
        QTest::newRow("rc before release with zeros") << "2.0.0-rc.1" << "2.0" << -1;
        QTest::newRow("alpha before beta") << "1.0a2" << "1.0b1" << -1;
        QTest::newRow("beta before rc") << "1.0-beta.3" << "1.0-rc.1" << -1;
        QTest::newRow("pre-release numbers") << "1.0-rc.1" << "1.0-rc.2" << -1;
        QTest::newRow("pre-release numbers as numbers") << "1.0b2" << "1.0b10" << -1;
        QTest::newRow("dev before alpha") << "3.0.dev1" << "3.0a1" << -1;
        QTest::newRow("pre-release of next before patch of it") << "2.0.1b1" << "2.0.1" << -1;
        QTest::newRow("patch after pre-release of same minor") << "2.0b1" << "2.0.1" << -1;
        QTest::newRow("case does not matter") << "1.0RC1" << "1.0rc1" << 0;
        QTest::newRow("huge numbers") << "1.99999999999999999999999" << "2" << -1;
        QTest::newRow("empty is oldest") << "" << "0.0.1" << -1;
    }
    void order()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(int, expected);
        QCOMPARE(qBound(-1, compareVersions(older, newer), 1), expected);
        QCOMPARE(qBound(-1, compareVersions(newer, older), 1), -expected);
    }
};

QTEST_APPLESS_MAIN(TestVersionComparison)
#include "test_version_comparison.moc"
