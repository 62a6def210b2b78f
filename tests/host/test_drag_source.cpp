// Drags out of the panel and the share menu: a real XDND drag into another program, driven through XTest, and
// the desktop's own application registry (GIO) with a test application installed in this test's home.
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/drag_source/drag_source.h"
#include "host/drag_source/icon_stack.h"
#include "host/drag_source/share_picker.h"
#include "host/file_icons.h"
#include "host/icon_theme.h"
#include "host/request_router.h"
#include "library/utils/drop_channel.h"
#include "library/utils/platform_exception.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/host/host_test_files.h"
#include "tests/support/log_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>


namespace {

// Keeps every drag-session end the drop channel passes to its listeners, in order, so a test can
// check that exactly one end arrived, or none.
class RecordingListener : public DragDropListener
{
public:
    QList<DropOperation> sessionsEnded;
    void onDragSessionEnded(DropOperation operation) override { sessionsEnded.append(operation); }
    QString label() const override { return QStringLiteral("recording"); }
};

// A plain 64x64 pixmap of a single colour, so each icon in a stack can be told apart by colour
// alone.
QPixmap filled(QColor color)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(color);
    return pixmap;
}

// Counts only fully opaque pixels and compares them with the alpha byte masked off, so the
// blended, partly transparent edges of turned icons never count as a match.
bool containsColor(const QImage &image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255 && (image.pixel(x, y) & 0xffffff) == (color & 0xffffff))
                return true;
        }
    }
    return false;
}

} // namespace

// init builds a fresh channel pair, router, window, drag source and share picker for each test;
// initTestCase installs the test application only once.
class DragSourceTest : public QObject
{
    Q_OBJECT

    engine::Messenger _messenger;
    // The host channel and router sit on the messenger's host endpoint and the DropChannel on its
    // app endpoint, so each request the test makes travels the same path as one from the app
    // library.
    std::unique_ptr<engine::MethodChannel> _hostChannel;
    std::unique_ptr<RequestRouter> _router;
    std::unique_ptr<DropChannel> _client;
    RecordingListener _listener;
    // Every event the drag source emits, recorded before it is forwarded to the router.
    QList<std::pair<QString, engine::Value>> _sent;
    std::unique_ptr<QWidget> _window;
    FileIconCache _icons;
    DragSource *_source = nullptr;
    std::unique_ptr<ApplicationRegistry> _registry;
    std::unique_ptr<SharePicker> _picker;
    QTemporaryDir _files;
    QString _launchRecord;

    // Searches the top-level widgets first, then all widgets, because an alert created with a
    // parent is not top-level and is found only by the second loop.
    static QMessageBox *findAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == u"NativeAlert" &&
                                                                  box->isVisible())
                return box;
        }
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->objectName() == u"NativeAlert" &&
                                                                  box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Writes fixed text into a file in the temporary directory and returns its path, so drags and
    // shares always act on a real, non-empty file.
    QString fileNamed(const QString &name)
    {
        const QString path = _files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("content");
        return path;
    }

    // The argument of the first draggingSessionEnded event, read as operation bits; it stays empty
    // until some drag has ended.
    std::optional<qint64> sessionEndBits() const
    {
        for (const auto &[event, arguments] : _sent) {
            if (event == u"draggingSessionEnded")
                return arguments.toLongLong();
        }
        return std::nullopt;
    }

    // Presses on the panel, asks for the drag as the app library does, and moves over to `target` to release
    // there (or presses Escape on the way). The drag runs in a nested event loop of this thread, so the pointer
    // is moved by timers, which that loop runs too.
    void dragOut(const QStringList &paths, QPoint target, bool cancel)
    {
        // Shared with the timer lambdas, which can still run after this call has moved on.
        auto x = std::make_shared<TestXDisplay>();
        x->moveTo(700, 400);
        x->press();
        // The press must reach Qt before the drag is requested, because no drag starts without a
        // pressed button.
        QTRY_VERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton);
        _client->performDragSession(paths);
        const QPoint start(700, 400);
        // 21 steps remain: 20 moves and the release.
        auto pending = std::make_shared<int>(21);
        // The first move fires at 300 ms and each later one 20 ms after it.
        int at = 300;
        for (int i = 1; i <= 20; ++i, at += 20) {
            // Linear steps from start to target; for target (180, 380), step 10 lands at (700 -
            // 520 * 10 / 20, 400 - 20 * 10 / 20) = (440, 390).
            const QPoint point(start.x() + (target.x() - start.x()) * i / 20, start.y() + (target.y() - start.y()) * i / 20);
            QTimer::singleShot(at, this, [x, pending, point, cancel, i] {
                x->moveTo(point.x(), point.y());
                // Escape goes out halfway, at step 10, while the drag is still running.
                if (cancel && i == 10) {
                    x->key("Escape", true);
                    x->key("Escape", false);
                }
                --*pending;
            });
        }
        // The loop leaves at at 700, so the release comes at 850 ms, 170 ms after the last move at
        // 680 ms.
        QTimer::singleShot(at + 150, this, [x, pending] {
            x->release();
            --*pending;
        });
        // Waits until the drag source has reported the end of the session, with any result.
        QTRY_VERIFY_WITH_TIMEOUT(sessionEndBits().has_value(), 15000);
        // A cancelled drag ends before the last steps are due.
        QTRY_COMPARE_WITH_TIMEOUT(*pending, 0, 5000);
    }

private Q_SLOTS:
    // Puts a desktop entry and a MIME cache into the test home's applications directory, so GIO
    // offers the test viewer for text/plain and https links.
    void initTestCase()
    {
        QVERIFY(_files.isValid());
        // A test application registered for text and web addresses; it records what it was opened with.
        _launchRecord = _files.filePath(QStringLiteral("launched.txt"));
        const QString script = _files.filePath(QStringLiteral("viewer.sh"));
        QFile scriptFile(script);
        QVERIFY(scriptFile.open(QIODevice::WriteOnly));
        // The script writes each argument it receives on a line of its own into the record file
        // that shareWithAnApplicationRepliesItsTitle reads back.
        scriptFile.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + _launchRecord.toUtf8() + "\n");
        scriptFile.close();
        // The desktop entry's Exec line runs the script directly, so the owner needs execute
        // permission.
        scriptFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(applications));
        QFile desktop(applications + QStringLiteral("/dropnest-test-viewer.desktop"));
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        // %U allows GIO to pass several URLs in one launch, which is why both shared items arrive
        // in a single record.
        desktop.write("[Desktop Entry]\nType=Application\nName=Dropnest Test Viewer\nExec=" + script.toUtf8() +
                      " %U\nMimeType=text/plain;x-scheme-handler/https;\n");
        desktop.close();
        // The index the desktop's installers keep beside the entries, which is where GIO looks for types.
        QFile index(applications + QStringLiteral("/mimeinfo.cache"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[MIME Cache]\ntext/plain=dropnest-test-viewer.desktop;\nx-scheme-handler/https=dropnest-test-viewer.desktop;\n");
    }

    void init()
    {
        const QString name = QStringLiteral("local.dropnest.macos/drop");
        _hostChannel = std::make_unique<engine::MethodChannel>(name, _messenger.hostEndpoint());
        _router = std::make_unique<RequestRouter>(_hostChannel.get());
        _client = std::make_unique<DropChannel>(_messenger.appEndpoint());
        // _listener is a member that lives across tests, so it is added to each new client and its
        // list is cleared here.
        _client->listeners.append(&_listener);
        _listener.sessionsEnded.clear();
        _sent.clear();

        // The window spans x 600 to 916 and y 300 to 540, so dragOut's press at (700, 400) falls
        // inside it.
        _window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        _window->setWindowTitle(QStringLiteral("drag-source-test"));
        _window->setGeometry(600, 300, 316, 240);
        // Records each event first and then forwards it, so tests can read events directly while
        // the app side still receives them.
        auto sink = [this](const QString &event, const engine::Value &arguments) {
            _sent.append({event, arguments});
            _router->sendEvent(event, arguments);
        };
        _source = new DragSource(sink, _icons, _window.get());
        _source->registerRequests(*_router);
        _registry = createGioApplicationRegistry();
        _picker = std::make_unique<SharePicker>(*_registry, _window.get());
        _picker->registerRequests(*_router);
        _window->show();
        // The window must be exposed before any press is aimed at it.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        // Releases any button a failed test left down, so the next test starts with no button
        // pressed; the picker goes before the window it was given.
        TestXDisplay().release();
        _picker.reset();
        _window.reset();
        _client.reset();
        _router.reset();
        _hostChannel.reset();
    }

    void dragImageOfThreeFilesIsAFannedStack()
    {
        // The program's own icon theme choice, as at its start, and three pinned files of three kinds.
        useInstalledIconThemeIfNoneIsSet();
        // Three files of different kinds, so the stack holds three different icons.
        const QStringList three{fileNamed(QStringLiteral("notes.txt")), fileNamed(QStringLiteral("photo.png")),
                                fileNamed(QStringLiteral("bundle.zip"))};
        FileIconCache icons;
        const QImage stack = DragSource::dragImage(icons, three).toImage();
        const QImage single = DragSource::dragImage(icons, three.mid(0, 1)).toImage();
        // The images are saved to an artifacts directory for viewing; a failed save does not fail
        // the test.
        QDir artifacts(qEnvironmentVariable("DROPNEST_BIN_DIR") + QStringLiteral("/../artifacts"));
        artifacts.mkpath(QStringLiteral("."));
        stack.save(artifacts.filePath(QStringLiteral("drag_image_three_files.png")));
        single.save(artifacts.filePath(QStringLiteral("drag_image_one_file.png")));
        qInfo().noquote() << "picture:" << artifacts.filePath(QStringLiteral("drag_image_three_files.png"));

        // Outside the upright 50-point frame under the pointer only turned icons can show.
        const QRect upright(stack.width() / 2 - iconStackFrame / 2, stack.height() / 2 - iconStackFrame / 2,
                            iconStackFrame, iconStackFrame);
        // Counts pixels with alpha above 40 outside the upright frame grown by one pixel, so
        // antialiased edges of the upright icon are not counted as turned ones.
        auto visibleOutside = [&upright](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (!upright.adjusted(-1, -1, 1, 1).contains(x, y) && qAlpha(image.pixel(x, y)) > 40)
                        ++count;
                }
            }
            return count;
        };
        QVERIFY2(visibleOutside(stack) > 0, qPrintable(QString::number(visibleOutside(stack))));
        QCOMPARE(visibleOutside(single), 0);
        // The other two show beside the first: the stack covers much that the first icon alone leaves clear.
        int besideTheFirst = 0;
        for (int y = 0; y < stack.height(); ++y) {
            for (int x = 0; x < stack.width(); ++x) {
                if (qAlpha(stack.pixel(x, y)) > 40 && qAlpha(single.pixel(x, y)) == 0)
                    ++besideTheFirst;
            }
        }
        QVERIFY2(besideTheFirst > 100, qPrintable(QString::number(besideTheFirst)));
        // The first file's icon lies on top, upright, at the pointer.
        QCOMPARE(stack.pixel(stack.width() / 2, stack.height() / 2), single.pixel(single.width() / 2, single.height() / 2));
    }

    void iconStackFansSevenAndHidesTheRest()
    {
        // Eight colours; magenta, the eighth, is the one the stack leaves out.
        const QList<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::yellow, Qt::darkGreen, Qt::darkBlue, Qt::magenta};
        QList<QPixmap> icons;
        for (const QColor &color : colors)
            icons.append(filled(color));
        const QImage stack = fannedIconStack(icons).toImage();
        // The pointer is at the centre, over the first icon, which lies upright on top.
        QCOMPARE(QColor(stack.pixel(stack.width() / 2, stack.height() / 2)), QColor(Qt::red));
        const int half = iconStackFrame / 2;
        // One pixel inside the frame's top-left corner is still red, so the top icon fills the
        // whole upright frame.
        const QPoint topLeftInside(stack.width() / 2 - half + 1, stack.height() / 2 - half + 1);
        QCOMPARE(QColor(stack.pixel(topLeftInside)), QColor(Qt::red));
        // Turned copies reach outside the upright frame.
        const QPoint outsideFrame(stack.width() / 2, stack.height() / 2 - half - 4);
        QVERIFY(qAlpha(stack.pixel(outsideFrame)) > 0);
        // The eighth icon is not drawn at all.
        QVERIFY(!containsColor(stack, QColor(Qt::magenta).rgb()));

        // Drawn with one icon, that same point stays transparent, so the opacity seen at 544 comes
        // from the turned copies.
        const QImage single = fannedIconStack({filled(Qt::red)}).toImage();
        QCOMPARE(qAlpha(single.pixel(single.width() / 2, single.height() / 2 - half - 4)), 0);
    }

    // Expected bits for each Qt drop action: copy gives 1, move and target move both give 16, and
    // none gives 0.
    void operationBits_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<qint64>("bits");
        QTest::newRow("copy") << int(Qt::CopyAction) << qint64(1);
        QTest::newRow("move") << int(Qt::MoveAction) << qint64(16);
        QTest::newRow("target move") << int(Qt::TargetMoveAction) << qint64(16);
        QTest::newRow("none") << int(Qt::IgnoreAction) << qint64(0);
    }

    void operationBits()
    {
        QFETCH(int, action);
        QFETCH(qint64, bits);
        QCOMPARE(DragSource::operationBits(Qt::DropAction(action)), bits);
    }

    void dragOutDeliversFileUrls_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<qint64>("bits");
        QTest::addColumn<int>("operation");
        QTest::newRow("copy") << false << qint64(1) << int(DropOperation::copy);
        QTest::newRow("move") << true << qint64(16) << int(DropOperation::move);
    }

    void dragOutDeliversFileUrls()
    {
        QFETCH(bool, move);
        QFETCH(qint64, bits);
        QFETCH(int, operation);
        // The second name holds a space, so percent-encoding in the delivered URLs is checked too.
        const QStringList paths{fileNamed(QStringLiteral("first.txt")), fileNamed(QStringLiteral("second file.txt"))};

        QProcess receiver;
        QByteArray output;
        testFiles::startDropReceiver(receiver, move, output);
        // startDropReceiver reports its own failures through the test macros, so the test stops
        // here rather than dragging with no receiver.
        if (QTest::currentTestFailed())
            return;

        dragOut(paths, QPoint(180, 380), false);
        QCOMPARE(*sessionEndBits(), bits);
        // Output is read in pieces until the receiver's "dropped" line arrives.
        QTRY_VERIFY_WITH_TIMEOUT((output += receiver.readAll()).contains("dropped"), 5000);
        const QByteArray line = output.mid(output.indexOf("dropped")).split('\n').first();
        const QList<QByteArray> fields = line.split('\t');
        // The receiver's line is tab-separated, and the fields from the third on are the delivered
        // URLs, in drag order.
        QCOMPARE(fields.mid(2), (QList<QByteArray>{QUrl::fromLocalFile(paths[0]).toString().toUtf8(), QUrl::fromLocalFile(paths[1]).toString().toUtf8()}));
        // The listener must hear exactly one end of the session, with the operation matching the
        // bits.
        QTRY_COMPARE(_listener.sessionsEnded, QList<DropOperation>{DropOperation(operation)});
        QVERIFY(!_source->isDragging());
        receiver.kill();
        receiver.waitForFinished();
    }

    // Cancelling reports bits 0, and the 200 ms wait gives a late listener call time to show up.
    void cancelledDragReportsNoneAndCallsNoListener()
    {
        dragOut({fileNamed(QStringLiteral("kept.txt"))}, QPoint(100, 100), true);
        QCOMPARE(*sessionEndBits(), qint64(0));
        QTest::qWait(200);
        QVERIFY(_listener.sessionsEnded.isEmpty());
    }

    // Asks for a drag only after Qt agrees that no button is down; the drag source must then
    // neither start nor send any event.
    void noDragWithoutAPressedButton()
    {
        TestXDisplay().release();
        QTRY_COMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
        _client->performDragSession({fileNamed(QStringLiteral("idle.txt"))});
        QTest::qWait(300);
        QVERIFY(!_source->isDragging());
        QVERIFY(_sent.isEmpty());
    }

    void shareUrls()
    {
        const QList<QUrl> urls = SharePicker::shareUrls({QStringLiteral("/tmp/a file.txt"), QStringLiteral("https://example.com/x"),
                                                         QStringLiteral("http://"), QString()});
        QCOMPARE(urls, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a file.txt")), QUrl(QStringLiteral("https://example.com/x"))}));
        // Content types follow the URL order: text/plain for the .txt file, then the https scheme
        // handler.
        QCOMPARE(SharePicker::contentTypes(urls), (QStringList{QStringLiteral("text/plain"), QStringLiteral("x-scheme-handler/https")}));
    }

    void shareWithAnApplicationRepliesItsTitle()
    {
        const QString file = fileNamed(QStringLiteral("shared.txt"));
        // The share request is asynchronous, so the spy tells when the menu has opened.
        QSignalSpy shown(_picker.get(), &SharePicker::menuShown);
        auto reply = _client->shareXFiles({file, QStringLiteral("https://example.com/page")});
        QTRY_COMPARE(shown.size(), 1);
        QMenu *menu = _picker->openMenu();
        QVERIFY(menu && menu->isVisible());
        QStringList titles;
        QAction *viewer = nullptr;
        for (QAction *action : menu->actions()) {
            titles.append(action->text());
            if (action->text() == u"Dropnest Test Viewer")
                viewer = action;
        }
        QVERIFY2(viewer, qPrintable(titles.join(u',')));
        // Besides the registered applications, the menu also offers Copy and Email.
        QVERIFY(titles.contains(QStringLiteral("Copy")) && titles.contains(QStringLiteral("Email")));
        viewer->trigger();
        menu->hide();
        // Triggering an entry and closing the menu completes the request with that entry's title.
        QCOMPARE(QCoro::waitFor(std::move(reply)), QStringLiteral("Dropnest Test Viewer"));
        // One file URL and one web URL reach the application.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_launchRecord), 5000);
        QFile record(_launchRecord);
        // The comma expression reopens the file on each retry until the script has written
        // something into it.
        QTRY_VERIFY((record.open(QIODevice::ReadOnly), record.size() > 0));
        // GIO hands local files over as paths or as file URLs, as the application's entry allows.
        const QStringList opened = QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(opened.size(), 2);
        QVERIFY2(opened[0] == file || opened[0] == QUrl::fromLocalFile(file).toString(), qPrintable(opened[0]));
        QCOMPARE(opened[1], QStringLiteral("https://example.com/page"));
    }

    // Choosing Copy replies with its title and puts the shared file on the clipboard as a file
    // URL.
    void copyPutsTheItemsOnTheClipboard()
    {
        const QString file = fileNamed(QStringLiteral("copied.txt"));
        QSignalSpy shown(_picker.get(), &SharePicker::menuShown);
        auto reply = _client->shareXFiles({file});
        QTRY_COMPARE(shown.size(), 1);
        for (QAction *action : _picker->openMenu()->actions()) {
            if (action->text() == u"Copy")
                action->trigger();
        }
        _picker->openMenu()->hide();
        QCOMPARE(QCoro::waitFor(std::move(reply)), QStringLiteral("Copy"));
        QCOMPARE(QApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    }

    void emailWithoutAMailProgramIsLoggedAndShown()
    {
        // No mail program is registered in this test's home, and xdg-email finds none to fall back on.
        testSupport::LogCapture log;
        QSignalSpy shown(_picker.get(), &SharePicker::menuShown);
        QSignalSpy failed(_picker.get(), &SharePicker::emailFailedAlerted);
        auto reply = _client->shareXFiles({fileNamed(QStringLiteral("mailed.txt"))});
        QTRY_COMPARE(shown.size(), 1);
        for (QAction *action : _picker->openMenu()->actions()) {
            if (action->text() == u"Email")
                action->trigger();
        }
        _picker->openMenu()->hide();
        QCOMPARE(QCoro::waitFor(std::move(reply)), QStringLiteral("Email"));

        // The failure comes after the reply, so the test waits up to 15 s for the alert signal.
        QVERIFY(failed.wait(15000));
        // The first argument of the first emission holds the error text.
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("no method available")),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(log.contains(QStringLiteral("Sharing by e-mail failed: ")));
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = findAlert()) != nullptr);
        QCOMPARE(alert->text(), QStringLiteral("Cannot Share by Email"));
        QVERIFY2(alert->informativeText().contains(QStringLiteral("no method available")),
                 qPrintable(alert->informativeText()));
        alert->close();
    }

    // Closing the menu without choosing anything completes the request with an empty string.
    void dismissingRepliesEmpty()
    {
        QSignalSpy shown(_picker.get(), &SharePicker::menuShown);
        auto reply = _client->shareXFiles({fileNamed(QStringLiteral("dismissed.txt"))});
        QTRY_COMPARE(shown.size(), 1);
        _picker->openMenu()->hide();
        QCOMPARE(QCoro::waitFor(std::move(reply)), QString());
    }

    void wrongArgumentsAreRejectedAtOnce()
    {
        std::optional<QString> outcome;
        // The coroutine captures by reference; keeping the task in `task` until outcome is set
        // keeps it running.
        auto request = [&]() -> QCoro::Task<> {
            try {
                const engine::ValueList numbers{1, 2};
                co_await _client->invoke(QStringLiteral("shareXFiles"), numbers);
                outcome = QStringLiteral("no error");
            } catch (const PlatformException &error) {
                outcome = error.code + u'/' + error.message;
            }
        };
        auto task = request();
        QTRY_VERIFY(outcome.has_value());
        // A number list for shareXFiles is rejected with code INVALID_ARGUMENT and its message,
        // joined here as code/message, and no menu opens.
        QCOMPARE(*outcome, QStringLiteral("INVALID_ARGUMENT/Invalid arguments for shareXFiles"));
        QVERIFY(!_picker->openMenu());
    }
};

QTEST_MAIN(DragSourceTest)
#include "test_drag_source.moc"
