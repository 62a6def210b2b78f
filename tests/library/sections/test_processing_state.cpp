/*
 * Checks the process-wide processing state: the starting values, how crop records are looked up
 * and printed, and when listeners are told of an assignment. The error list and the crop map
 * notify on every assignment, even of an equal value. The plain values notify only when the value
 * changes. Adding an error replaces the whole list, so listeners see the new list and copies taken
 * earlier stay as they were.
 */
#include "library/app/sections/processing_state.h"

#include <QTest>

class TestProcessingState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The state outlives each test function, so both collections are emptied afterwards. Otherwise
    // a later test would see an earlier test's messages or crop records. processedFiles needs no
    // reset here because plainValuesNotifyOnlyOnChange leaves it at 0.
    void cleanup()
    {
        errorMessages() = QStringList();
        cropData() = CropDataMap();
    }

    // QTest runs the slots in declaration order, so this sees the state before any other test has
    // assigned to it.
    void initialValues()
    {
        QCOMPARE(minifyInProgress().value(), false);
        QCOMPARE(processedFiles().value(), 0);
        QCOMPARE(totalFiles().value(), 0);
        QCOMPARE(minifyOneFileProgress().value(), 0.0);
        QVERIFY(minifiedFiles().value().isEmpty());
        QVERIFY(errorMessages().value().isEmpty());
        QCOMPARE(isShowingAlert().value(), false);
        QCOMPARE(retryTrigger().value(), std::nullopt);
        QVERIFY(cropData().value().isEmpty());
    }

    void cropValuesTextForm()
    {
        const CropValues values{1, 2, 3, 4, 1920, 1080};
        QCOMPARE(values.toString(),
                 QStringLiteral("CropValues{left: 1, right: 2, top: 3, bottom: 4, width: 1920, height: 1080}"));
    }

    void aFileWithoutARecordHasNoMargins()
    {
        cropData() = CropDataMap{{QStringLiteral("/a/kept.png"), CropValues{5, 5, 5, 5, 100, 100}}};
        // A path with no record yields a default-constructed CropValues, which has no margins. The
        // kept path, with 5 on every side, reports margins.
        const CropValues absent = cropValuesFor(QStringLiteral("/a/other.png"));
        QCOMPARE(absent, CropValues());
        QVERIFY(!absent.hasMargins());
        QVERIFY(cropValuesFor(QStringLiteral("/a/kept.png")).hasMargins());
    }

    void everyAssignmentOfTheCollectionsNotifies_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::newRow("empty after empty") << QStringList() << QStringList();
        QTest::newRow("same message twice") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("emptied") << QStringList{"a"} << QStringList();
    }
    // Each row assigns the error list twice and the crop map twice, the map both times empty. Both
    // counters must reach 2 even in "same message twice" and "empty after empty", where the second
    // value equals the first.
    void everyAssignmentOfTheCollectionsNotifies()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        int errorsNotified = 0;
        const ListenerId errors = errorMessages().addListener([&] { ++errorsNotified; });
        int cropNotified = 0;
        const ListenerId crop = cropData().addListener([&] { ++cropNotified; });
        errorMessages() = first;
        errorMessages() = second;
        cropData() = CropDataMap();
        cropData() = CropDataMap();
        // The listeners are removed before any QCOMPARE, because a failing comparison returns at
        // once. That would leave listeners holding references to these locals.
        errorMessages().removeListener(errors);
        cropData().removeListener(crop);
        QCOMPARE(errorsNotified, 2);
        QCOMPARE(cropNotified, 2);
        QCOMPARE(errorMessages().value(), second);
    }

    void addingAnErrorAssignsANewList()
    {
        errorMessages() = QStringList{QStringLiteral("first")};
        const QStringList before = errorMessages().value();
        QStringList seen;
        // The listener reads the state when it is notified, so `seen` holds the list as it stood
        // right after the addition.
        const ListenerId id = errorMessages().addListener([&] { seen = errorMessages().value(); });
        addErrorMessage(QStringLiteral("second"));
        errorMessages().removeListener(id);
        QCOMPARE(seen, (QStringList{"first", "second"}));
        QCOMPARE(before, QStringList{"first"}); // a copy taken earlier is not changed under its holder
    }

    void plainValuesNotifyOnlyOnChange()
    {
        int notified = 0;
        // This relies on processedFiles starting at 0. The first assignment of 0 and the repeated
        // 2 do not notify, while 0→2 and 2→0 do, giving 2.
        const ListenerId id = processedFiles().addListener([&] { ++notified; });
        processedFiles() = 0;
        processedFiles() = 2;
        processedFiles() = 2;
        processedFiles() = 0;
        processedFiles().removeListener(id);
        QCOMPARE(notified, 2);
    }
};

QTEST_GUILESS_MAIN(TestProcessingState)
#include "test_processing_state.moc"
