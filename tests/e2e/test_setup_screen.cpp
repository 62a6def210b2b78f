// The real program where a tool is missing from the user's search path: the processing buttons open the setup
// screen rather than an empty panel, and the screen's close button brings the shelf back.
#include "tests/support/app_under_test.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

namespace {

// The minify button's centre in the 66 × 234 sidebar: the second of four 48-point buttons, 8 apart, centred in
// the column under the 9-point grab handle.
constexpr QPoint minifyButtonInSidebar{38, 90};
// The setup screen's close button, 10 points in from the top-left corner, 22 across.
constexpr QPoint closeButtonInScreen{21, 21};

bool isAccentBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() > 90 && c.green() < 160;
}

} // namespace

class TestSetupScreen : public QObject
{
    Q_OBJECT

private:
    // Pixels of the accent blue in the content area (left of the sidebar, under the drag strip).
    static int accentPixels(const QImage &picture)
    {
        int blue = 0;
        for (int y = 40; y < picture.height(); ++y) {
            for (int x = 0; x < qMin(250, picture.width()); ++x)
                blue += isAccentBlue(picture.pixelColor(x, y)) ? 1 : 0;
        }
        return blue;
    }

    QImage capture(AppUnderTest &app, const WindowInfo &window)
    {
        const QString path = QDir(app.tempDir()).filePath(QStringLiteral("panel.png"));
        int exitCode = -1;
        app.runOnDisplay(QStringLiteral("import"),
                         {QStringLiteral("-window"), QString::number(window.id), QStringLiteral("png:") + path},
                         &exitCode);
        if (exitCode != 0)
            qWarning("import could not capture the panel");
        return QImage(path);
    }

    bool click(AppUnderTest &app, QPoint point)
    {
        int exitCode = -1;
        app.runOnDisplay(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                          QStringLiteral("click"), QStringLiteral("1")},
                         &exitCode);
        return exitCode == 0;
    }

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

        QVERIFY2(app.start(), qPrintable(app.error()));
        QVERIFY2(app.waitForLine(QStringLiteral("Setup error at Finding a package manager...: No package manager found"),
                                 60000),
                 qPrintable(app.lines().join(u'\n')));
        QVERIFY(app.linesContaining(QStringLiteral("Setup progress: Checking gifski")).isEmpty());

        // Shown as Show in the tray menu shows it (a second start asks the running program for that).
        QCOMPARE(app.execOnDisplay(AppUnderTest::programPath(), {}), 0);
        WindowInfo sidebar;
        QVERIFY(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); },
                                 10000, &sidebar));

        QVERIFY(click(app, sidebar.geometry.topLeft() + minifyButtonInSidebar));
        WindowInfo setup;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(316, 240); },
                                  10000, &setup),
                 qPrintable(app.lines().join(u'\n')));
        // Not an empty panel: the failure view's Try Again button is drawn in the accent blue, where the empty
        // shelf would show only grey. Captured until the screen's first paint after the growth has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(accentPixels(capture(app, setup)) > 100, 10000);

        QVERIFY(click(app, setup.geometry.topLeft() + closeButtonInScreen));
        WindowInfo back;
        QVERIFY2(app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.size() == QSize(66, 234); },
                                  10000, &back),
                 qPrintable(app.lines().join(u'\n')));

        // Show again: the shelf's sidebar, not the setup screen.
        QCOMPARE(app.execOnDisplay(AppUnderTest::programPath(), {}), 0);
        QTest::qWait(700); // a Show that wrongly brought the setup screen back would have resized the panel by now
        const auto shown = app.panelWindow();
        QVERIFY(shown);
        QVERIFY(shown->viewable);
        QCOMPARE(shown->geometry.size(), QSize(66, 234));
        QVERIFY(app.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSetupScreen)
#include "test_setup_screen.moc"
