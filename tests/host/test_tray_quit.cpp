// Choosing "Quit" in the status item's menu, in a real XEmbed tray, ends the program's event loop normally and
// sends no menu event to the app library.
#include "tray_test_support.h"

#include <QTimer>

class TestTrayQuit : public QObject
{
    Q_OBJECT

public:
    static void initMain() { trayTest::useXEmbedTray(); }

private Q_SLOTS:
    void quitEndsTheProgramWithoutAnEvent()
    {
        QProcess *trayHost = trayTest::startTrayHost(this);
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
        auto program = hostTest::startProgram();
        hostTest::DropEventRecorder recorder(*program->mainWindow());

        // The program's own event loop runs while the menu is driven, as it does when a user quits.
        QString failure;
        auto drive = [&]() -> QCoro::Task<> {
            failure = co_await trayTest::chooseFromTrayMenu(*program->mainWindow()->statusMenu(), QStringLiteral("Quit"));
            if (!failure.isEmpty())
                QCoreApplication::exit(3);
        };
        QTimer::singleShot(0, this, [&] { drive(); });
        // Should the click go astray, the loop is ended from here instead of hanging the test.
        QTimer::singleShot(60000, this, [] { QCoreApplication::exit(2); });
        const int status = QCoreApplication::exec();

        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(status, 0);
        // Tool output from the start-up checks may still stream in; the menu itself must tell the app library nothing.
        for (const engine::MethodCall &event : recorder.events)
            QVERIFY2(event.method != u"menuItemClicked", qPrintable(event.method));
        program.reset();
        hostTest::stopProcess(trayHost);
    }
};

QTEST_MAIN(TestTrayQuit)
#include "test_tray_quit.moc"
