// Items whose files leave: dragged out and moved by the receiver, or deleted, renamed or moved by another program.

#include "library/app/main_drop/drop_section.h"
#include "library/utils/drop_channel.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QProcess>
#include <QTemporaryDir>

// Each case gets a fresh folder of four files and a section of its own. Drag ends are sent through
// the fake host, the same way the host sends them.
class TestShelfStaleItems : public QObject
{
    Q_OBJECT

    FakeHostForTests *_host = nullptr;
    // Created once; each round adds a numbered subfolder to it.
    QTemporaryDir _dir;
    // Counts calls to fourFiles, so no two cases or rows share a folder.
    int _round = 0;

    // Four files a, b, c, d in a folder of this test's round.
    QStringList fourFiles()
    {
        // The number comes from the pre-incremented round: the third call makes folder "3".
        QDir folder(_dir.filePath(QString::number(++_round)));
        // mkpath(".") creates the folder itself, along with any missing parents.
        folder.mkpath(QStringLiteral("."));
        return makeFiles(folder, {QStringLiteral("a.png"), QStringLiteral("b b.png"), QStringLiteral("c.txt"),
                                  QStringLiteral("d.mov")});
    }

    // Counts the drag ends that reached the app library's listeners.
    struct SessionEnds : DragDropListener {
        // Counts every onDragSessionEnded that reached this listener.
        int count = 0;
        void onDragSessionEnded(DropOperation) override { ++count; }
        QString label() const override { return QStringLiteral("session-ends"); }
    } _sessionEnds;

    // Sends draggingSessionEnded from the host with the operation as a 64-bit integer, then waits
    // until this listener has counted it, so the event has been walked before the next step.
    void endDragSession(DropOperation operation)
    {
        const int before = _sessionEnds.count;
        _host->drop.invokeMethod(QStringLiteral("draggingSessionEnded"), qint64(operation));
        QTRY_COMPARE(_sessionEnds.count, before + 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every file lives in _dir, so a temporary folder that could not be made stops the run.
        QVERIFY(_dir.isValid());
        _host = new FakeHostForTests;
        // Registered once for the whole run, before any section that a test creates.
        dropChannel().listeners.append(&_sessionEnds);
    }

    void init()
    {
        // A short wait lets events left over from the previous test be handled before the state is
        // reset.
        QTest::qWait(30);
        resetShelfState();
        // Drops the host calls recorded by earlier tests.
        _host->clearCalls();
    }

    // Each row pins a, b, c and d, selects some of them, and drags items out one at a time, ending
    // each drag as told. The last three columns give the items and selection expected afterwards
    // and the log lines expected.
    void dragOutEndingInAMoveRemovesTheMovedItems_data()
    {
        QTest::addColumn<QList<int>>("selected");     // indexes of a, b, c, d
        QTest::addColumn<QList<int>>("dragged");      // the items dragged out, one drag each
        QTest::addColumn<QList<int>>("operations");   // how each drag ended: 1 copy, 16 move
        QTest::addColumn<QList<int>>("itemsAfter");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::addColumn<QStringList>("logged");

        // a and b are selected; a is dragged and moved. The whole selection leaves, which leaves c
        // and d and no selection.
        QTest::newRow("selection moved") << QList<int>{0, 1} << QList<int>{0} << QList<int>{16} << QList<int>{2, 3}
                                         << QList<int>{} << QStringList{"Moving selected items: 2", "Items after move: 2"};
        // d is not selected; it is dragged and moved. Only d leaves, and %3 in the expected log is
        // replaced by d's path.
        QTest::newRow("unselected item moved")
            << QList<int>{0, 1} << QList<int>{3} << QList<int>{16} << QList<int>{0, 1, 2} << QList<int>{0, 1}
            << QStringList{"Removing dragged item: %3", "Items after move: 3"};
        // A copy removes nothing and logs none of the marked lines.
        QTest::newRow("selection copied") << QList<int>{0, 1} << QList<int>{1} << QList<int>{1}
                                          << QList<int>{0, 1, 2, 3} << QList<int>{0, 1} << QStringList{};
        QTest::newRow("unselected item copied") << QList<int>{0} << QList<int>{2} << QList<int>{1}
                                                << QList<int>{0, 1, 2, 3} << QList<int>{0} << QStringList{};
        // The item of an earlier drag is not the one a later drag of the selection moves.
        QTest::newRow("copied item, then selection moved")
            << QList<int>{0, 1} << QList<int>{3, 0} << QList<int>{1, 16} << QList<int>{2, 3} << QList<int>{}
            << QStringList{"Moving selected items: 2", "Items after move: 2"};
    }
    // Each drag is a dragOut of one file followed by a session end. The items and the selection
    // are then compared in order, and the marked log lines are compared in order.
    void dragOutEndingInAMoveRemovesTheMovedItems()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, dragged);
        QFETCH(QList<int>, operations);
        QFETCH(QList<int>, itemsAfter);
        QFETCH(QList<int>, selectedAfter);
        QFETCH(QStringList, logged);
        const QStringList files = fourFiles();
        // Turns indexes into the round's file paths, keeping their order.
        auto pick = [&files](const QList<int> &indexes) {
            QStringList picked;
            for (int index : indexes)
                picked << files[index];
            return picked;
        };
        // A section of its own, so other tests' sections are not involved.
        DropSection section;
        items() = ItemSet::fromList(files);
        selectedItems() = ItemSet::fromList(pick(selected));

        // Captures from here on, so only the drags' log lines are seen.
        testSupport::LogCapture log;
        for (qsizetype i = 0; i < dragged.size(); ++i) {
            section.dragOut(files[dragged[i]]);
            endDragSession(DropOperation(operations[i]));
        }
        // Waits, because removal may happen after the session end has been delivered.
        QTRY_COMPARE(items().value().toList(), pick(itemsAfter));
        QCOMPARE(selectedItems().value().toList(), pick(selectedAfter));
        QStringList expected;
        for (const QString &line : std::as_const(logged))
            expected << (line.contains(QLatin1String("%3")) ? line.arg(files[3]) : line);
        const QStringList markers{QStringLiteral("Moving selected items: "), QStringLiteral("Removing dragged item: "),
                                  QStringLiteral("Items after move: ")};
        QStringList seen;
        for (const QString &line : log.lines()) {
            for (const QString &marker : markers) {
                // Keeps each line from the marker onwards and drops any prefix before it; a line
                // holding two markers would give two entries.
                const qsizetype at = line.indexOf(marker);
                if (at >= 0)
                    seen << line.mid(at);
            }
        }
        QCOMPARE(seen, expected);
        // Once the last drag has ended, the section holds no dragged item.
        QVERIFY(!section.draggedItem());
    }

    // Each row changes the file b from outside the app, optionally among many neighbours, and
    // checks that only what left its path leaves the shelf.
    void fileThatLeavesItsPathLeavesTheShelf_data()
    {
        QTest::addColumn<QStringList>("command"); // run by another program; %1 the file, %2 its folder
        QTest::addColumn<int>("neighbours");      // more files pinned from the same folder, in the same drop
        QTest::newRow("deleted") << QStringList{"rm", "--", "%1"} << 0;
        QTest::newRow("renamed in its folder") << QStringList{"mv", "--", "%1", "%2/renamed.png"} << 0;
        QTest::newRow("moved to another folder") << QStringList{"mv", "--", "%1", "%2/../moved-away.png"} << 0;
        // Removes the folder with all four files, so every file in it leaves.
        QTest::newRow("its folder deleted") << QStringList{"rm", "-r", "--", "%2"} << 0;
        // A drop of many files from one folder is checked against one read of the folder.
        QTest::newRow("deleted, one of many") << QStringList{"rm", "--", "%1"} << 60;
        QTest::newRow("renamed, one of many") << QStringList{"mv", "--", "%1", "%2/renamed.png"} << 60;
    }
    // Pins the files, the neighbours, a web address and a path that never existed, selects b and
    // c, then runs the row's command.
    void fileThatLeavesItsPathLeavesTheShelf()
    {
        QFETCH(QStringList, command);
        QFETCH(int, neighbours);
        QStringList files = fourFiles();
        // All four files share one folder; this is that folder.
        const QString folder = QFileInfo(files[1]).path();
        QStringList names;
        for (int i = 0; i < neighbours; ++i)
            names << QStringLiteral("neighbour %1.png").arg(i);
        // The neighbours are pinned in the same call as the four files.
        files += makeFiles(QDir(folder), names);
        DropSection section;
        const QString address = QStringLiteral("https://example.com/page");
        // Never exists on disk, yet it stays pinned in every row, as does the address; only the
        // file that left is removed.
        const QString neverThere = folder + QStringLiteral("/never-there.png");
        pinItemsForTest(files + QStringList{address, neverThere});
        selectedItems() = ItemSet{files[1], files[2]};

        testSupport::LogCapture log;
        // Fills in %1 with b's path and %2 with the folder.
        for (QString &word : command)
            word = word.replace(QLatin1String("%1"), files[1]).replace(QLatin1String("%2"), folder);
        // QProcess::execute runs the program directly with the words as arguments, so the space in
        // "b b.png" needs no quoting; exit code 0 shows the change happened.
        QCOMPARE(QProcess::execute(command.takeFirst(), command), 0);

        // When the folder itself is gone, every file in it has left the shelf.
        const bool folderGone = !QFileInfo::exists(folder);
        QStringList remaining{address, neverThere};
        if (!folderGone)
            remaining = QStringList{files[0]} + files.mid(2) + remaining;
        // Gives the shelf up to a second to notice.
        QTRY_COMPARE_WITH_TIMEOUT(items().value().toList(), remaining, 1000);
        // b leaves the selection and c stays in it; with the folder gone, both leave.
        QCOMPARE(selectedItems().value().toList(), folderGone ? QStringList{} : QStringList{files[2]});
        QVERIFY(log.contains(QStringLiteral("Removing missing item: ") + files[1]));
        // A renamed file is not pinned under its new name.
        QVERIFY(!items().value().contains(folder + QStringLiteral("/renamed.png")));
    }

    // Adding and then removing a neighbour, and renaming d away and back within the folder, all
    // leave the four pinned items unchanged.
    void changesBesideThePinnedFilesKeepThem()
    {
        const QStringList files = fourFiles();
        const QString folder = QFileInfo(files[0]).path();
        DropSection section;
        pinItemsForTest(files);
        makeFiles(QDir(folder), {QStringLiteral("new neighbour.png")});
        QVERIFY(QFile::remove(folder + QStringLiteral("/new neighbour.png")));
        QVERIFY(QFile::rename(files[3], folder + QStringLiteral("/swap")));
        QVERIFY(QFile::rename(folder + QStringLiteral("/swap"), files[3]));
        // Gives the shelf 300 ms to react before checking that nothing was removed.
        QTest::qWait(300);
        QCOMPARE(items().value().toList(), files);
    }

private:
    // Pins every string and also selects all of them.
    static void pinItemsForTest(const QStringList &strings)
    {
        items() = ItemSet::fromList(strings);
        selectedItems() = ItemSet::fromList(strings);
    }
};

QTEST_MAIN(TestShelfStaleItems)
#include "test_shelf_stale_items.moc"
