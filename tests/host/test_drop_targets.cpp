// Drop target views: placement by label, what a drop turns into, and real drops from another program over XDND.
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/drop_target/drop_target_views.h"
#include "host/drop_target/pasteboard_extraction.h"
#include "host/request_router.h"
#include "tests/e2e/helpers/test_x_display.h"
#include "tests/support/test_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList g_hostLog;

void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "dropnest.host") == 0)
        g_hostLog.append(message);
}

const QString label = QStringLiteral("main-drop-app");
const QRegularExpression tempName(QStringLiteral("/temp_file_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(\\w+)$"));

QByteArray pngBytes()
{
    return testFiles::solidPng(Qt::red, QSize(4, 4));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(QMimeData *)

class DropTargetsTest : public QObject
{
    Q_OBJECT

    struct Event {
        QString name;
        engine::Value arguments;
    };

    engine::Messenger _messenger;
    std::unique_ptr<engine::MethodChannel> _hostChannel;
    std::unique_ptr<engine::MethodChannel> _appChannel;
    std::unique_ptr<RequestRouter> _router;
    std::unique_ptr<QWidget> _window;
    QWidget *_content = nullptr;
    std::unique_ptr<DropTargetViews> _views;
    QList<Event> _events;
    QTemporaryDir _files;

    engine::MethodResult request(const QString &method, const engine::Value &arguments)
    {
        std::optional<engine::MethodResult> result;
        _appChannel->invokeMethod(method, arguments, [&](const engine::MethodResult &r) { result = r; });
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(engine::MethodResult::notImplemented());
    }

    const Event *lastEvent(const QString &name) const
    {
        for (auto it = _events.rbegin(); it != _events.rend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }

    static QMessageBox *shownAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event &e : _events) {
            if (names.isEmpty() || names.last() != e.name)
                names.append(e.name);
        }
        return names;
    }

    // Drags from the source program's window at (180, 380) onto the window's point (100, 100) and drops there.
    void dragFromSourceOntoTheView()
    {
        TestXDisplay x;
        x.moveTo(180, 380);
        x.press();
        QTest::qWait(50);
        // From the source (180, 380) to the window's point (100, 100), which is (700, 400) on screen.
        for (int i = 0; i < 26; ++i) {
            x.moveBy(20, i % 5 == 0 ? 1 : 0);
            QTest::qWait(15);
        }
        // A drag source sends no new position while it waits for the answer to the last one, so the final point
        // may need a nudge before it arrives.
        const auto arrivedAt = [this](const QPointF &point) {
            const auto updated = lastEvent(QStringLiteral("dragUpdated"));
            const engine::ValueList args = updated ? updated->arguments.toList() : engine::ValueList {};
            return args.size() == 3 && QPointF(args[1].toDouble(), args[2].toDouble()) == point;
        };
        for (int attempt = 0; attempt < 50 && !arrivedAt(QPointF(100, 240 - 100)); ++attempt) {
            x.moveTo(700, 399);
            QTest::qWait(20);
            x.moveTo(700, 400);
            QTest::qWait(100);
        }
        x.release();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qInstallMessageHandler(captureLog);
        QVERIFY(_files.isValid());
    }

    void init()
    {
        const QString name = QStringLiteral("local.dropnest.macos/drop");
        _hostChannel = std::make_unique<engine::MethodChannel>(name, _messenger.hostEndpoint());
        _appChannel = std::make_unique<engine::MethodChannel>(name, _messenger.appEndpoint());
        _router = std::make_unique<RequestRouter>(_hostChannel.get());
        _appChannel->setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
            _events.append({call.method, call.arguments});
            reply(engine::MethodResult::success());
        });
        _window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        _window->setWindowTitle(QStringLiteral("drop-target-test"));
        auto *layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        _content = new QWidget;
        layout->addWidget(_content);
        _window->setGeometry(600, 300, 316, 240);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _views = std::make_unique<DropTargetViews>(_content, [this](const QString &event, const engine::Value &arguments) {
            _router->sendEvent(event, arguments);
        });
        _views->registerRequests(*_router);
        _events.clear();
        g_hostLog.clear();
    }

    void cleanup()
    {
        _views.reset();
        _window.reset();
        _router.reset();
        _appChannel.reset();
        _hostChannel.reset();
    }

    void setDropTargetPlacesAViewByLabel()
    {
        const engine::ValueList rect{8, 9, 252.0, 200, label};
        QVERIFY(request(QStringLiteral("setDropTarget"), rect).value().isNull());
        QCOMPARE(_views->dropTargets().size(), 1);
        DropTargetView *view = _views->dropTargets().first();
        QCOMPARE(view->label(), label);
        // The rectangle arrives with a top-left origin; the view sits exactly over it.
        QCOMPARE(view->geometry(), QRect(8, 9, 252, 200));
        QVERIFY(view->isVisible());
        QVERIFY(view->acceptDrops());

        // The same label again moves the view and creates none.
        const engine::ValueList moved{20, 30, 100, 50, label};
        request(QStringLiteral("setDropTarget"), moved);
        QCOMPARE(_views->dropTargets().size(), 1);
        QCOMPARE(_views->dropTargets().first(), view);
        QCOMPARE(view->geometry(), QRect(20, 30, 100, 50));

        const engine::ValueList other{0, 0, 10, 10, QStringLiteral("side-button-pin")};
        request(QStringLiteral("setDropTarget"), other);
        QCOMPARE(_views->dropTargets().size(), 2);
    }

    void removeDropTarget()
    {
        request(QStringLiteral("setDropTarget"), engine::ValueList{8, 9, 252, 200, label});
        QPointer<DropTargetView> view = _views->dropTargets().first();

        QVERIFY(request(QStringLiteral("removeDropTarget"), engine::ValueList{QStringLiteral("unknown")}).value().isNull());
        QCOMPARE(_views->dropTargets().size(), 1);

        QVERIFY(request(QStringLiteral("removeDropTarget"), engine::ValueList{label}).isSuccess());
        QVERIFY(_views->dropTargets().isEmpty());
        QTRY_VERIFY(view.isNull());
    }

    void requestsOfAnotherShapeChangeNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<engine::Value>("arguments");
        QTest::newRow("four entries") << QStringLiteral("setDropTarget") << engine::Value(engine::ValueList{1, 2, 3, 4});
        QTest::newRow("label not a string") << QStringLiteral("setDropTarget") << engine::Value(engine::ValueList{1, 2, 3, 4, 5});
        QTest::newRow("string coordinate") << QStringLiteral("setDropTarget")
                                           << engine::Value(engine::ValueList{QStringLiteral("1"), 2, 3, 4, label});
        QTest::newRow("not a list") << QStringLiteral("setDropTarget") << engine::Value(label);
        QTest::newRow("remove with nothing") << QStringLiteral("removeDropTarget") << engine::Value(engine::ValueList{});
        QTest::newRow("remove with null") << QStringLiteral("removeDropTarget") << engine::Value();
    }

    void requestsOfAnotherShapeChangeNothing()
    {
        QFETCH(QString, method);
        QFETCH(engine::Value, arguments);
        request(QStringLiteral("setDropTarget"), engine::ValueList{8, 9, 100, 100, label});
        const engine::MethodResult result = request(method, arguments);
        QVERIFY(result.isSuccess());
        QVERIFY(result.value().isNull());
        QCOMPARE(_views->dropTargets().size(), 1);
        QCOMPARE(_views->dropTargets().first()->geometry(), QRect(8, 9, 100, 100));
    }

    void extraction_data()
    {
        QTest::addColumn<QMimeData *>("data");
        QTest::addColumn<QStringList>("expected"); // a path, a URL, or "*.ext" for a new temporary file
        QTest::addColumn<QString>("logPrefix");

        auto make = [](std::initializer_list<std::pair<QString, QByteArray>> formats) {
            auto *data = new QMimeData;
            for (const auto &[type, bytes] : formats)
                data->setData(type, bytes);
            return data;
        };
        const QByteArray uriList = "file:///tmp/one.txt\r\nfile:///tmp/dir/../two%20words.mov\r\n";
        QTest::newRow("two files, in order") << make({{QStringLiteral("text/uri-list"), uriList},
                                                      {QStringLiteral("text/plain"), "/tmp/one.txt\n/tmp/two words.mov"}})
                                             << QStringList{QStringLiteral("/tmp/one.txt"), QStringLiteral("/tmp/two words.mov")}
                                             << QStringLiteral("Added file URL path: ");
        QTest::newRow("web image with TIFF and its address") << make({{QStringLiteral("image/tiff"), "II*\0tiff"},
                                                                      {QStringLiteral("text/uri-list"), "https://example.com/a.tiff\r\n"}})
                                                             << QStringList{QStringLiteral("*.tiff")} << QStringLiteral("Saved TIFF image: ");
        QTest::newRow("PNG before a URL") << make({{QStringLiteral("text/uri-list"), "https://example.com/a.png"},
                                                   {QStringLiteral("image/png"), pngBytes()}})
                                          << QStringList{QStringLiteral("*.png")} << QStringLiteral("Saved PNG image: ");
        QTest::newRow("a link pins the link itself")
            << make({{QStringLiteral("text/uri-list"), "https://example.com/page?q=1\r\n"},
                     {QStringLiteral("text/html"), "<a href=\"https://example.com/page?q=1\">x</a>"},
                     {QStringLiteral("text/plain"), "https://example.com/page?q=1"}})
            << QStringList{QStringLiteral("https://example.com/page?q=1")} << QStringLiteral("Added URL path: ");
        const QString mozUrl = QStringLiteral("https://example.org/\nExample");
        QTest::newRow("browser link form")
            << make({{QStringLiteral("text/x-moz-url"), QByteArray(reinterpret_cast<const char *>(mozUrl.utf16()), mozUrl.size() * 2)}})
            << QStringList{QStringLiteral("https://example.org/")} << QStringLiteral("Added URL path: ");
        QTest::newRow("an address that does not parse falls through")
            << make({{QStringLiteral("text/uri-list"), "http://exa mple.com/\r\n"}, {QStringLiteral("text/plain"), "words"}})
            << QStringList{QStringLiteral("*.txt")} << QStringLiteral("Saved string: ");
        QTest::newRow("rich text") << make({{QStringLiteral("text/rtf"), "{\\rtf1 x}"}, {QStringLiteral("text/plain"), "x"}})
                                   << QStringList{QStringLiteral("*.rtf")} << QStringLiteral("Saved RTF data: ");
        QTest::newRow("HTML before text") << make({{QStringLiteral("text/html"), "<b>x</b>"}, {QStringLiteral("text/plain"), "x"}})
                                          << QStringList{QStringLiteral("*.html")} << QStringLiteral("Saved HTML data: ");
        QTest::newRow("PDF") << make({{QStringLiteral("application/pdf"), "%PDF-1.4"}})
                             << QStringList{QStringLiteral("*.pdf")} << QStringLiteral("Saved PDF data: ");
        QTest::newRow("tabular text") << make({{QStringLiteral("text/tab-separated-values"), "a\tb\n"}, {QStringLiteral("text/plain"), "a b"}})
                                      << QStringList{QStringLiteral("*.txt")} << QStringLiteral("Saved tabular text: ");
        QTest::newRow("sound keeps its kind") << make({{QStringLiteral("audio/mpeg"), "ID3"}})
                                              << QStringList{QStringLiteral("*.mp3")} << QStringLiteral("Saved sound data: ");
        QTest::newRow("plain text") << make({{QStringLiteral("text/plain"), "Grüße ✓"}})
                                    << QStringList{QStringLiteral("*.txt")} << QStringLiteral("Saved string: ");
        QTest::newRow("file contents") << make({{QStringLiteral("application/octet-stream"), QByteArray("\0\1\2", 3)}})
                                       << QStringList{QStringLiteral("*.dat")} << QStringLiteral("Saved file contents: ");
        QTest::newRow("nothing usable") << make({{QStringLiteral("application/x-unknown"), "?"}}) << QStringList{}
                                        << QStringLiteral("Unhandled pasteboard item type");
    }

    void extraction()
    {
        QFETCH(QMimeData *, data);
        QFETCH(QStringList, expected);
        QFETCH(QString, logPrefix);
        std::unique_ptr<QMimeData> owned(data);

        const QStringList strings = extractDroppedItems(*data, _files.path());
        QCOMPARE(strings.size(), expected.size());
        for (qsizetype i = 0; i < strings.size(); ++i) {
            if (expected[i].startsWith(u'*')) {
                const QRegularExpressionMatch match = tempName.match(strings[i]);
                QVERIFY2(match.hasMatch(), qPrintable(strings[i]));
                QCOMPARE(u'.' + match.captured(1), expected[i].mid(1));
                QVERIFY(strings[i].startsWith(_files.path() + u'/'));
                QVERIFY(QFile::exists(strings[i]));
            } else {
                QCOMPARE(strings[i], expected[i]);
            }
            QVERIFY2(g_hostLog.contains(logPrefix + strings[i]), qPrintable(g_hostLog.join(u'\n')));
        }
        if (expected.isEmpty())
            QVERIFY(g_hostLog.contains(logPrefix));
    }

    void textIsWrittenAsUtf8AndDataAsItCame()
    {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("Grüße, ✓ drop"));
        const QStringList text = extractDroppedItems(*std::unique_ptr<QMimeData>(data), _files.path());
        QCOMPARE(readAll(text.value(0)), QStringLiteral("Grüße, ✓ drop").toUtf8());

        QMimeData image;
        image.setData(QStringLiteral("image/png"), pngBytes());
        QCOMPARE(readAll(extractDroppedItems(image, _files.path()).value(0)), pngBytes());
    }

    void anItemThatCannotBeWrittenContributesNothing()
    {
        const QString missing = _files.filePath(QStringLiteral("no/such/folder"));
        QMimeData image;
        image.setData(QStringLiteral("image/png"), pngBytes());
        QString saveError;
        QVERIFY(extractDroppedItems(image, missing, nullptr, &saveError).isEmpty());
        QVERIFY(std::any_of(g_hostLog.begin(), g_hostLog.end(), [](const QString &l) { return l.startsWith(u"Error saving data: "); }));
        // The reason reaches the user's alert too.
        QVERIFY(!saveError.isEmpty());
        QVERIFY(unsavedDataMessage(missing, saveError).contains(saveError));

        QMimeData text;
        text.setText(QStringLiteral("x"));
        saveError.clear();
        QVERIFY(extractDroppedItems(text, missing, nullptr, &saveError).isEmpty());
        QVERIFY(!saveError.isEmpty());
        QVERIFY(std::any_of(g_hostLog.begin(), g_hostLog.end(), [](const QString &l) { return l.startsWith(u"Error saving string: "); }));
    }

    // Real drops: another program drags over XDND onto a view, the pointer driven through XTest.
    void realDrop_data()
    {
        QTest::addColumn<QStringList>("sourceArguments");
        QTest::addColumn<QString>("expected"); // "*.ext" for a new temporary file
        QTest::addColumn<QByteArray>("contents");

        const QString file = _files.filePath(QStringLiteral("dropped file.txt"));
        QFile(file).open(QIODevice::WriteOnly);
        const QString png = _files.filePath(QStringLiteral("image.png"));
        QFile pngFile(png);
        pngFile.open(QIODevice::WriteOnly);
        pngFile.write(pngBytes());
        pngFile.close();
        QTest::newRow("a file") << QStringList{QStringLiteral("--file"), file} << file << QByteArray();
        QTest::newRow("text") << QStringList{QStringLiteral("--text"), QStringLiteral("Grüße, ✓ drop")} << QStringLiteral("*.txt")
                              << QStringLiteral("Grüße, ✓ drop").toUtf8();
        QTest::newRow("a web link") << QStringList{QStringLiteral("--url"), QStringLiteral("https://example.com/page")}
                                    << QStringLiteral("https://example.com/page") << QByteArray();
        QTest::newRow("PNG data") << QStringList{QStringLiteral("--mime"), QStringLiteral("image/png=") + png}
                                  << QStringLiteral("*.png") << pngBytes();
    }

    void realDrop()
    {
        QFETCH(QStringList, sourceArguments);
        QFETCH(QString, expected);
        QFETCH(QByteArray, contents);

        request(QStringLiteral("setDropTarget"), engine::ValueList{8, 9, 300, 200, label});
        QProcess source;
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"),
                     QStringList{QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("300")} + sourceArguments);
        QVERIFY(source.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += source.readAll()).contains("ready"), 10000);

        dragFromSourceOntoTheView();

        QTRY_VERIFY_WITH_TIMEOUT(lastEvent(QStringLiteral("dragConclude")), 10000);
        QCOMPARE(eventNames(), (QStringList{QStringLiteral("dragEnter"), QStringLiteral("dragUpdated"),
                                            QStringLiteral("dragPerform"), QStringLiteral("dragConclude")}));
        const engine::ValueList enter = lastEvent(QStringLiteral("dragEnter"))->arguments.toList();
        QCOMPARE(enter.value(0).toString(), label);
        // Window coordinates with the origin at the lower-left corner, as floats.
        const engine::ValueList updated = lastEvent(QStringLiteral("dragUpdated"))->arguments.toList();
        QCOMPARE(engine::kindOf(updated.value(1)), engine::Kind::Double);
        QCOMPARE(engine::kindOf(updated.value(2)), engine::Kind::Double);
        QCOMPARE(QPointF(updated[1].toDouble(), updated[2].toDouble()), QPointF(100, 240 - 100));

        const engine::ValueList perform = lastEvent(QStringLiteral("dragPerform"))->arguments.toList();
        QCOMPARE(perform.value(0).toString(), label);
        const QStringList strings = perform.value(1).toStringList();
        QCOMPARE(strings.size(), 1);
        if (expected.startsWith(u'*')) {
            QVERIFY2(tempName.match(strings[0]).hasMatch() && strings[0].endsWith(expected.mid(1)), qPrintable(strings[0]));
            QCOMPARE(readAll(strings[0]), contents);
        } else {
            QCOMPARE(strings[0], expected);
        }
        source.kill();
        source.waitForFinished();
    }

    void fileNamedInBytesThatAreNotUtf8IsRefusedWithAnAlert()
    {
        const QByteArray path = QFile::encodeName(_files.path()) + "/caf\xe9 menu.txt";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString list = _files.filePath(QStringLiteral("uri-list"));
        QFile listFile(list);
        QVERIFY(listFile.open(QIODevice::WriteOnly));
        listFile.write("file://" + path.toPercentEncoding("/") + "\r\n");
        listFile.close();

        request(QStringLiteral("setDropTarget"), engine::ValueList{8, 9, 300, 200, label});
        QProcess source;
        source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        source.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"),
                     {QStringLiteral("--x"), QStringLiteral("100"), QStringLiteral("--y"), QStringLiteral("300"),
                      QStringLiteral("--mime"), QStringLiteral("text/uri-list=") + list});
        QVERIFY(source.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += source.readAll()).contains("ready"), 10000);
        dragFromSourceOntoTheView();

        // Nothing is pinned under another name; the user is told why.
        QTRY_VERIFY_WITH_TIMEOUT(lastEvent(QStringLiteral("dragConclude")), 10000);
        QVERIFY(!lastEvent(QStringLiteral("dragPerform")));
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = shownAlert()) != nullptr);
        const QString message = alert->informativeText();
        QVERIFY2(message.contains(QStringLiteral("caf\uFFFD menu.txt")) && message.contains(QStringLiteral("not valid UTF-8")),
                 qPrintable(message));
        alert->buttons().first()->click();
        QTRY_VERIFY(!shownAlert());
        source.kill();
        source.waitForFinished();
    }
};

QTEST_MAIN(DropTargetsTest)
#include "test_drop_targets.moc"
