// Items dragged out of the shelf into another program with a real XDND drag: a receiver that takes the drop as a
// move takes the items off the shelf, one that copies leaves them pinned.

#include "host/drag_source/drag_source.h"
#include "host/main_panel_window.h"
#include "host/panel_triggers/panel_triggers.h"
#include "host/settings_bridge.h"
#include "library/app/main_drop/drop_section.h"
#include "library/state.h"
#include "library/utils/app_context.h"
#include "library/utils/drop_channel.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/host/host_test_files.h"
#include "tests/support/log_capture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Each test function sets the shelf through items() and selectedItems() and drags a real file out
// of it. _window, _triggers and _pressArea are created in that order in initTestCase and reset in
// the reverse order in cleanupTestCase.
class TestShelfDragOut : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainPanelWindow> _window;
    // Built from *_window, so it is reset before the window it was made from.
    std::unique_ptr<PanelTriggers> _triggers;
    // A separate frameless top-level window of this program. Each drag starts with a real X button
    // press on it, so the drag begins from a press that belongs to this program.
    std::unique_ptr<QWidget> _pressArea;
    // Not owned here: the DropSection is created with the surface as its Qt parent, so the
    // surface's widget tree deletes it.
    DropSection *_section = nullptr;
    // Holds the files that tests put on the shelf. QTemporaryDir removes the folder and its
    // content when the test object is destroyed.
    QTemporaryDir _files;

    // Counts the drag ends that reached the app library.
    struct SessionEnds : DragDropListener {
        // Holds one entry per drag end, in arrival order. Tests clear it before a drag and then
        // expect exactly one entry.
        QList<DropOperation> operations;
        void onDragSessionEnded(DropOperation operation) override { operations.append(operation); }
        QString label() const override { return QStringLiteral("session-ends"); }
    } _sessionEnds;

    // Writes a small file under _files and returns its absolute path. Asking for the same name
    // twice rewrites the same file.
    QString fileNamed(const QString &name)
    {
        QFile file(_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("content");
        return file.fileName();
    }

    // Presses on a window of this program, has the shelf drag `item` out as a pointer move over it would, and
    // carries the drag to `target`, where the button is released. The drag runs in a nested event loop, so the
    // pointer is moved by timers, which that loop runs too.
    void dragOut(const QString &item, QPoint target)
    {
        // Shared so that each timer lambda keeps the display connection alive, even if a QTRY
        // below fails and returns from dragOut before every timer has fired.
        auto x = std::make_shared<TestXDisplay>();
        const QPoint start = _pressArea->geometry().center();
        x->moveTo(start.x(), start.y());
        x->press();
        // Waits until Qt itself sees the left button down, so the drag is started while the button
        // is held.
        QTRY_VERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton);
        _section->dragOut(item);
        // Counts 21 events, the 20 moves plus the release; each timer lambda decrements it once.
        auto pending = std::make_shared<int>(21);
        // Move i fires at 300 + (i-1)*20 ms, so move 1 is at 300 ms and move 20 at 680 ms. After
        // the loop `at` is 700, so the release comes at 850 ms.
        int at = 300;
        for (int i = 1; i <= 20; ++i, at += 20) {
            // Multiplying before dividing keeps the steps even. Move i lands i/20 of the way from
            // start to target, and i = 20 lands exactly on target.
            const QPoint point = start + (target - start) * i / 20;
            QTimer::singleShot(at, this, [x, pending, point] {
                x->moveTo(point.x(), point.y());
                --*pending;
            });
        }
        QTimer::singleShot(at + 150, this, [x, pending] {
            x->release();
            --*pending;
        });
        // Returns only after every move and the release have run, or fails after 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(*pending, 0, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        _window = std::make_unique<MainPanelWindow>(QString(), MainPanelWindow::AppLibrary::skip);
        QWidget *surface = _window->engineViewController()->view();
        // The app endpoint and the surface are registered in appContext before the DropSection is
        // created on that surface.
        appContext::set(_window->engineViewController()->messenger()->appEndpoint(), surface);
        auto *layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
        _section = new DropSection(surface);
        // Adds _sessionEnds to dropChannel's listeners, so that drag ends are appended to
        // _sessionEnds.operations. It stays registered for the whole run, which its lifetime as a
        // member allows.
        dropChannel().listeners.append(&_sessionEnds);
        layout->addWidget(_section);
        _window->setPanelVisible(true);
        _triggers = std::make_unique<PanelTriggers>(*_window);

        _pressArea = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        _pressArea->setWindowTitle(QStringLiteral("press-area"));
        // Its center is about (659, 359). The drag targets (180, 380) and (1919, 380) both lie
        // well away from it.
        _pressArea->setGeometry(600, 300, 120, 120);
        _pressArea->show();
        // The press must land on a window that is mapped and exposed, or the X server would
        // deliver it elsewhere.
        QVERIFY(QTest::qWaitForWindowExposed(_pressArea.get()));
    }

    // Releases the button after every test function. A drag that failed before its release timer
    // fired would otherwise leave the button held for the next test.
    void cleanup() { TestXDisplay().release(); }

    void cleanupTestCase()
    {
        _pressArea.reset();
        _triggers.reset();
        _window.reset();
    }

    // The rows cross the receiver's answer (move or copy) with whether the dragged file is the
    // selected one or the other, unselected file is.
    void moveTakesTheItemOffTheShelfCopyKeepsIt_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("draggedSelected");
        QTest::newRow("unselected item moved") << true << false;
        QTest::newRow("selection moved") << true << true;
        QTest::newRow("unselected item copied") << false << false;
        QTest::newRow("selection copied") << false << true;
    }
    void moveTakesTheItemOffTheShelfCopyKeepsIt()
    {
        QFETCH(bool, move);
        QFETCH(bool, draggedSelected);
        // Turns the row name into a file-name part, for example "selection moved" becomes
        // "selection-moved", so that each row works on its own files.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString kept = fileNamed(tag + QStringLiteral("-kept.txt"));
        const QString dragged = fileNamed(tag + QStringLiteral("-dragged file.txt"));
        items() = ItemSet{kept, dragged};
        selectedItems() = draggedSelected ? ItemSet{dragged} : ItemSet{kept};

        QProcess receiver;
        QByteArray output;
        // The helper reports its failure through QtTest, not through a return value, so the test
        // checks currentTestFailed and stops before dragging to no receiver.
        testFiles::startDropReceiver(receiver, move, output);
        if (QTest::currentTestFailed())
            return;

        // Captures the log from here on, so lines from earlier rows cannot satisfy the checks
        // below.
        testSupport::LogCapture log;
        _sessionEnds.operations.clear();
        dragOut(dragged, QPoint(180, 380));
        QTRY_COMPARE(_sessionEnds.operations, QList<DropOperation>{move ? DropOperation::move : DropOperation::copy});
        // readAll drains the pipe, so output is accumulated across polls until the receiver
        // reports the drop.
        QTRY_VERIFY_WITH_TIMEOUT((output += receiver.readAll()).contains("dropped"), 5000);
        QVERIFY(output.contains(QUrl::fromLocalFile(dragged).toString().toUtf8()));

        if (move) {
            // After a move only the other file stays on the shelf. The selection loses the dragged
            // file if that file was selected, and otherwise keeps the unselected one.
            QTRY_COMPARE(items().value().toList(), QStringList{kept});
            QCOMPARE(selectedItems().value().toList(), draggedSelected ? QStringList{} : QStringList{kept});
            QVERIFY(log.contains(draggedSelected ? QStringLiteral("Moving selected items: 1")
                                                 : QStringLiteral("Removing dragged item: ") + dragged));
            QVERIFY(log.contains(QStringLiteral("Items after move: 1")));
        } else {
            // After a copy the section has no dragged item left, both files stay on the shelf, and
            // no removal is logged.
            QVERIFY(!_section->draggedItem());
            QCOMPARE(items().value().toList(), (QStringList{kept, dragged}));
            QVERIFY(!log.contains(QStringLiteral("Items after move: ")));
        }
        receiver.kill();
        receiver.waitForFinished();
    }

    // x = 1919 is the position this test uses as the right screen edge where the drop zone is
    // configured.
    void dragOutToTheScreenEdgeIsLeftToTheOtherPrograms()
    {
        // With the drop zone on the right, the shelf's own drag carried to that edge does not open the panel there.
        SettingsBridge::setSetting(QStringLiteral("edgeDropZone"), QStringLiteral("right"));
        const QString dragged = fileNamed(QStringLiteral("to-the-edge.txt"));
        items() = ItemSet{dragged};
        selectedItems() = ItemSet{};
        testSupport::LogCapture log;
        dragOut(dragged, QPoint(1919, 380));
        // Waits for the drag to end completely before checking the log, since the drop-zone
        // message would be written during the drag.
        QTRY_VERIFY(!_window->dragSource()->isDragging());
        QVERIFY(!log.contains(QStringLiteral("A drag reached the drop zone")));
        QCOMPARE(items().value().toList(), QStringList{dragged});
        SettingsBridge::setSetting(QStringLiteral("edgeDropZone"), QVariant());
    }
};

QTEST_MAIN(TestShelfDragOut)
#include "test_shelf_drag_out.moc"
