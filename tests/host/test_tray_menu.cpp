// The status item in a real XEmbed system tray: its menu, driven with real pointer clicks, and its image.
#include "tray_test_support.h"

#include "host/settings_window/settings_window.h"
#include "host/settings_window/settings_window_controller.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using engine::Value;

namespace {

// Encodes an image as PNG bytes in memory, the form the setTrayIcon requests below carry. The
// buffer writes straight into `bytes`, so `bytes` holds the whole encoding once save returns.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Collects the tags of the menuItemClicked calls the recorder has seen, in the order they arrived.
// Any other method call is skipped, so a test compares menu events alone.
QList<qint64> tagsSent(const hostTest::DropEventRecorder &recorder)
{
    QList<qint64> tags;
    for (const engine::MethodCall &call : recorder.events) {
        if (call.method == u"menuItemClicked")
            tags << call.arguments.toLongLong();
    }
    return tags;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and state carries over between
// them: panel visibility, the tray icon and whether the status item exists. Reordering the tests
// changes what each one starts from.
class TestTrayMenu : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before the application object exists, which is the only point
    // where the tray environment can still be chosen.
    static void initMain() { trayTest::useXEmbedTray(); }

private Q_SLOTS:
    void initTestCase()
    {
        _trayHost = trayTest::startTrayHost(this);
        // The status item can only be embedded once Qt sees a tray, so the program is started only
        // after a tray appears, with up to 20 s allowed for the tray host to come up.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
        // The recorder watches the main window for calls sent to the app library. Each test that
        // checks tags clears it first.
        _recorder = std::make_unique<hostTest::DropEventRecorder>(*_window);
    }

    void cleanupTestCase()
    {
        // Shutdown runs in the reverse order of start-up: the program goes first, then the tray
        // host.
        _program.reset();
        hostTest::stopProcess(_trayHost);
    }

    void menuHasTheFixedEntries()
    {
        QMenu *menu = _window->statusMenu()->menu();
        QStringList titles;
        for (const QAction *action : menu->actions())
            titles << action->text();
        // The entries and their order are fixed, and no entry carries a keyboard shortcut.
        QCOMPARE(titles, (QStringList{QStringLiteral("Show"), QStringLiteral("Hide"), QStringLiteral("About Dropnest"),
                                      QStringLiteral("Settings…"), QStringLiteral("Quit")}));
        for (const QAction *action : menu->actions())
            QVERIFY(action->shortcut().isEmpty());
    }

    void showThenHideFromTheTray()
    {
        _recorder->events.clear();
        QVERIFY(choose(QStringLiteral("Show")));
        QTRY_VERIFY_WITH_TIMEOUT(_window->isVisible(), 10000);
        // Show sends tag 1 and Hide sends tag 2 (About sends 3, below), one tag per click.
        QCOMPARE(tagsSent(*_recorder), QList<qint64>{1});

        QVERIFY(choose(QStringLiteral("Hide")));
        // QTRY because the click reaches the host, and the answer comes back, asynchronously.
        QTRY_COMPARE(tagsSent(*_recorder), (QList<qint64>{1, 2}));
        // The app library hides the panel in answer.
        QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 10000);
    }

    void settingsEntryOpensTheSettingsWindow()
    {
        _recorder->events.clear();
        QVERIFY(choose(QStringLiteral("Settings…")));
        QAction *settings = trayTest::actionTitled(_window->statusMenu()->menu(), QStringLiteral("Settings…"));
        // The entry stays enabled after it has been used.
        QVERIFY(settings->isEnabled());
        // Waits until the controller holds a window, then waits for that window to be shown.
        QTRY_VERIFY_WITH_TIMEOUT(_window->settingsWindowController()->window(), 10000);
        QWidget *window = _window->settingsWindowController()->window();
        QTRY_VERIFY(window->isVisible());
        // The host opens it by itself; nothing goes to the app library.
        QCOMPARE(tagsSent(*_recorder), QList<qint64>{});
        // Closed so that later tests start without the settings window open.
        window->close();
    }

    void trayIconImageIsATemplate()
    {
        // A 40×30 image, transparent except for an opaque red band over columns 10–29, the middle
        // half. At 18×18 the sampled pixel (1,9) lies in the clear left part, and (9,9) lies in
        // the band.
        QImage red(40, 30, QImage::Format_ARGB32);
        red.fill(Qt::transparent);
        QPainter painter(&red);
        painter.fillRect(QRect(10, 0, 20, 30), Qt::red);
        painter.end();

        QVERIFY(hostTest::request(QStringLiteral("setTrayIcon"), pngOf(red)).value);
        const QIcon icon = _window->statusMenu()->trayIcon()->icon();
        QVERIFY(icon.availableSizes().contains(QSize(18, 18)));
        const QImage drawn = icon.pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), QSize(18, 18));
        // The drawn colour must equal the palette's WindowText colour, not the red of the source
        // image.
        const QColor glyph = QGuiApplication::palette().color(QPalette::WindowText);
        // The shape is kept, its colour is replaced by the glyph colour.
        QCOMPARE(qAlpha(drawn.pixel(1, 9)), 0);
        const QColor middle = QColor::fromRgba(drawn.pixel(9, 9));
        QCOMPARE(middle.alpha(), 255);
        QCOMPARE(middle.rgb(), glyph.rgb());
    }

    void undecodableTrayIconClearsTheImage()
    {
        // Bytes that do not decode as an image leave a null icon, rather than keeping the previous
        // one.
        QVERIFY(hostTest::request(QStringLiteral("setTrayIcon"), QByteArray("not an image")).value);
        QVERIFY(_window->statusMenu()->trayIcon()->icon().isNull());
    }

    void nonBytesTrayIconChangesNothing()
    {
        _window->setupMenuBar();
        // cacheKey identifies the current icon, so an unchanged key shows that the string request
        // replaced nothing.
        const qint64 before = _window->statusMenu()->trayIcon()->icon().cacheKey();
        // A string instead of bytes: the host still answers, with a null value.
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setTrayIcon"), QStringLiteral("tray.png"));
        QVERIFY(outcome.value);
        QVERIFY(engine::isNull(*outcome.value));
        QCOMPARE(_window->statusMenu()->trayIcon()->icon().cacheKey(), before);
    }

    void trayIconWithoutAnItemIsIgnored()
    {
        // With the status item removed, the request is still answered but creates no item.
        // setupMenuBar brings the item back for the About test that follows.
        QVERIFY(_window->statusMenu()->removeStatusItem());
        const hostTest::Outcome outcome = hostTest::request(QStringLiteral("setTrayIcon"), pngOf(QImage(8, 8, QImage::Format_ARGB32)));
        QVERIFY(outcome.value);
        QVERIFY(!_window->statusMenu()->hasStatusItem());
        _window->setupMenuBar();
        QVERIFY(_window->statusMenu()->hasStatusItem());
    }

    void aboutFromTheTray()
    {
        _recorder->events.clear();
        QVERIFY(choose(QStringLiteral("About Dropnest")));
        QTRY_COMPARE(tagsSent(*_recorder), QList<qint64>{3});
        QTRY_VERIFY_WITH_TIMEOUT(_window->isVisible(), 10000);
    }

private:
    // Runs the tray-menu coroutine to the end. Any failure reason is logged so that a failing
    // QVERIFY has context.
    bool choose(const QString &title)
    {
        const QString failure = hostTest::await(trayTest::chooseFromTrayMenu(*_window->statusMenu(), title));
        if (!failure.isEmpty())
            qWarning().noquote() << "Choosing" << title << "from the tray menu:" << failure;
        return failure.isEmpty();
    }

    QProcess *_trayHost = nullptr;
    std::unique_ptr<AppDelegate> _program;
    // Points into _program's window, so it is valid only until _program is reset.
    MainPanelWindow *_window = nullptr;
    std::unique_ptr<hostTest::DropEventRecorder> _recorder;
};

QTEST_MAIN(TestTrayMenu)
#include "test_tray_menu.moc"
