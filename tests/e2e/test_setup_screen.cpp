// The real program where a tool is missing from the user's search path: the processing buttons open the setup
// screen rather than an empty panel, and the screen's close button brings the shelf back. Controls are found and
// pressed over the accessibility bus, as a screen reader does.
#include "tests/support/app_under_test.h"
#include "tests/support/screen_reader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString pushButton = QStringLiteral("push button");

bool isShowing(ScreenReader &reader, const QString &name)
{
    const QList<AccessibleNode> nodes = reader.find(pushButton, name);
    return std::any_of(nodes.cbegin(), nodes.cend(), [](const AccessibleNode &n) { return n.has(QStringLiteral("showing")); });
}

} // namespace

class TestSetupScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void minifyOpensTheSetupScreenWhoseCloseButtonReturnsToTheShelf()
    {
        AppUnderTest app;
        // The user's search path: every tool but gifski, and no package manager to install it with.
        const QString bin = QDir(app.home()).filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        for (const char *name : {"which", "7zz", "7z", "ffmpeg", "ffprobe", "convert", "yt-dlp", "gallery-dl"}) {
            const QString target = QStandardPaths::findExecutable(QString::fromLatin1(name));
            QVERIFY2(!target.isEmpty(), name);
            QVERIFY(QFile::link(target, bin + QLatin1Char('/') + QString::fromLatin1(name)));
        }
        QFile profile(QDir(app.home()).filePath(QStringLiteral(".profile")));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(QStringLiteral("PATH=\"%1\"\n").arg(bin).toUtf8());
        profile.close();

        AccessibilityBus bus;
        QVERIFY2(bus.startFor(app), qPrintable(bus.error()));
        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("Setup error at Finding a package manager...: No package manager found"),
                                 60000),
                 qPrintable(app.lines().join(u'\n')));
        QVERIFY(app.linesContaining(QStringLiteral("Setup progress: Checking gifski")).isEmpty());

        // Shown as Show in the tray menu shows it (a second start asks the running program for that).
        QCOMPARE(app.execOnDisplay(AppUnderTest::programPath(), {}), 0);
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); }));
        ScreenReader reader(app);
        QVERIFY2(reader.waitFor(pushButton, QStringLiteral("Minify")), qPrintable(reader.lastError()));

        QVERIFY2(reader.press(pushButton, QStringLiteral("Minify")), qPrintable(reader.lastError()));
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(316, 240); }),
                 qPrintable(app.lines().join(u'\n')));
        // Not an empty panel: the failure view, with its way out.
        const auto tryAgain = reader.waitFor(pushButton, QStringLiteral("Try Again"));
        QVERIFY2(tryAgain, qPrintable(reader.lastError()));
        QCOMPARE(tryAgain->description, QStringLiteral("Run the setup again"));
        const QList<AccessibleNode> closeButtons = reader.find(pushButton, QStringLiteral("Close"));
        QVERIFY(std::any_of(closeButtons.cbegin(), closeButtons.cend(), [](const AccessibleNode &n) {
            return n.has(QStringLiteral("showing")) && n.description == u"Close setup and return to the shelf";
        }));
        QVERIFY(!isShowing(reader, QStringLiteral("Minify")));
        QCOMPARE(reader.namelessControls(), QList<AccessibleNode>());

        QVERIFY(reader.press(pushButton, QStringLiteral("Close")));
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); }),
                 qPrintable(app.lines().join(u'\n')));
        QVERIFY(reader.waitFor(pushButton, QStringLiteral("Minify")));

        // Show again: the shelf's sidebar, not the setup screen.
        QCOMPARE(app.execOnDisplay(AppUnderTest::programPath(), {}), 0);
        QVERIFY(reader.waitFor(pushButton, QStringLiteral("Minify")));
        QVERIFY(!isShowing(reader, QStringLiteral("Try Again")));
        const auto shown = app.panelWindow();
        QVERIFY(shown && shown->viewable);
        QCOMPARE(shown->geometry.size(), QSize(66, 234));
        QVERIFY(app.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSetupScreen)
#include "test_setup_screen.moc"
