#include "library/app/about_app/about_app.h"
#include "library/app/about_app/close_button.h"
#include "library/app/about_app/licence_row.h"
#include "library/app/about_app/licence_sheet.h"
#include "library/app/about_app/text_link.h"
#include "library/app/about_app/update_button.h"
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/elements/appearance.h"
#include "tests/library/about/about_fixture.h"
#include "tests/library/picture_support.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

// Pictures of the About screen and a licence sheet as people see them, in light and dark appearance, saved under
// <build>/artifacts, each with the facts it must show.
class TestAboutScreenshots : public QObject
{
    Q_OBJECT

    FakeHostForTests *_host = nullptr;
    MainApp *_app = nullptr;
    QPalette _lightPalette;

    void setDark(bool dark) { pictures::setAppearance(_lightPalette, dark); }

    // The About screen built afresh in the current appearance.
    AboutApp *showAbout()
    {
        isAboutApp() = false;
        QTest::qWait(20);
        isAboutApp() = true;
        AboutApp *screen = _app->mainDropApp()->aboutApp();
        (void)QTest::qWaitFor([screen] { return screen->versionLabel()->text() == u"Version 0.1.0"; });
        settle(300);
        return screen;
    }

    static QImage save(QWidget *widget, const QString &name) { return pictures::save(widget, name); }
    static QColor pixel(const QImage &image, QPointF point) { return pictures::pixel(image, point); }

    // Whether any pixel of `area` is far from the background at its corner: something is drawn there.
    static bool inked(const QImage &image, const QRect &area)
    {
        const QColor background = pixel(image, area.topLeft());
        for (int x = area.left(); x <= area.right(); ++x) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                if (!colorsNear(pixel(image, QPointF(x, y)), background, 60))
                    return true;
            }
        }
        return false;
    }

    QRect inWindow(QWidget *widget) { return QRect(widget->mapTo(_app, QPoint(0, 0)), widget->size()); }

    static void addAppearances()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _host = new FakeHostForTests;
        _lightPalette = QApplication::palette();
        _lightPalette.setColor(QPalette::Window, QColor(236, 236, 236));
        _lightPalette.setColor(QPalette::WindowText, Qt::black);
        resetShelfState();
        _app = startScreensAtAboutSize(*_host, QStringLiteral("0.1.0"));
        QVERIFY(QTest::qWaitForWindowExposed(&_host->surface));
        QCursor::setPos(-200, -200);
    }

    void aboutScreen_data() { addAppearances(); }
    void aboutScreen()
    {
        QFETCH(bool, dark);
        setDark(dark);
        updateAvailable() = false;
        isCheckingForUpdate() = false;
        AboutApp *screen = showAbout();
        const QImage picture = save(_app, dark ? "about_dark.png" : "about.png");

        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(360, 360));
        // The close button sits 10 points in from the top-left corner, over the content.
        QCOMPARE(inWindow(screen->closeButton()).topLeft(), QPoint(10, 10));
        QVERIFY(inked(picture, inWindow(screen->closeButton()).adjusted(6, 6, -6, -6)));
        // The icon, 20 points below the top, centred over the content column, in the app's blue.
        QLabel *icon = screen->findChild<QLabel *>(QStringLiteral("appIcon"));
        const QRect iconRect = inWindow(icon);
        QCOMPARE(iconRect.top(), 20);
        const int middle = inWindow(screen->scrollArea()->viewport()).center().x();
        QVERIFY(qAbs(iconRect.center().x() - middle) <= 1);
        const QColor face = pixel(picture, QPointF(iconRect.left() + 12, iconRect.top() + 12));
        QVERIFY2(face.blue() > 200 && face.red() < 120, qPrintable(face.name()));
        // Name, version and the button below one another, 8 and 12 points apart.
        QCOMPARE(screen->versionLabel()->text(), QStringLiteral("Version 0.1.0"));
        QVERIFY(inked(picture, inWindow(screen->versionLabel())));
        const QRect button = inWindow(screen->updateButton());
        QCOMPARE(button.top() - inWindow(screen->versionLabel()).bottom() - 1, 12);
        QVERIFY(qAbs(button.center().x() - middle) <= 1);
        QCOMPARE(screen->updateButton()->title(), QStringLiteral("Check for Updates →"));
        QVERIFY(inked(picture, button));
        // The first link is drawn in the accent blue, if it is in view.
        const QRect link = inWindow(screen->links()[0]);
        if (link.bottom() < 360) {
            bool blue = false;
            for (int x = link.left(); x <= link.right() && !blue; ++x) {
                const QColor c = pixel(picture, QPointF(x, link.center().y()));
                blue = c.blue() > 180 && c.red() < 120;
            }
            QVERIFY(blue);
        }
    }

    void checkingLook_data() { addAppearances(); }
    void checkingLook()
    {
        QFETCH(bool, dark);
        setDark(dark);
        AboutApp *screen = showAbout();
        isCheckingForUpdate() = true;
        settle(200);
        const QImage picture = save(screen->updateButton(), dark ? "about_checking_dark.png" : "about_checking.png");
        QCOMPARE(screen->updateButton()->title(), QStringLiteral("Checking..."));
        // A spinner on the left, the text after it.
        QVERIFY(inked(picture, QRect(8, 4, 16, picture.height() / int(picture.devicePixelRatio()) - 8)));
        isCheckingForUpdate() = false;
        updateAvailable() = true;
        settle(200);
        QCOMPARE(screen->updateButton()->title(), QStringLiteral("Update Available"));
        updateAvailable() = false;
    }

    void licenceSheet_data() { addAppearances(); }
    void licenceSheet()
    {
        QFETCH(bool, dark);
        setDark(dark);
        AboutApp *screen = showAbout();
        const QImage before = _app->grab().toImage();
        screen->openLicence(screen->licenceRows().first());
        LicenceSheet *sheet = screen->sheet();
        QTRY_COMPARE(sheet->panel()->geometry(), sheet->panelRect());
        settle(200);
        const QImage picture = save(_app, dark ? "about_licence_dark.png" : "about_licence.png");

        QCOMPARE(sheet->barrierColor(), dark ? QColor(0, 0, 0, 100) : QColor(255, 255, 255, 100));
        QCOMPARE(inWindow(sheet->panel()), QRect(12, 36, 360 - 24, 360 - 36 - 12));
        // The barrier lightens the screen in light appearance and darkens it in dark.
        const QPointF outside(6, 200);
        const int was = pixel(before, outside).lightness(), now = pixel(picture, outside).lightness();
        QVERIFY2(dark ? now < was - 5 : now >= was, qPrintable(QStringLiteral("%1 -> %2").arg(was).arg(now)));
        // The cross sits 8 points in from the panel's top-right corner, 20 points wide.
        const QRect cross = inWindow(sheet->closeButton());
        QCOMPARE(cross.size(), QSize(20, 20));
        QCOMPARE(cross.topRight(), inWindow(sheet->panel()).topRight() + QPoint(-8, 8));
        QVERIFY(inked(picture, cross.adjusted(4, 4, -4, -4)));
        // The package's name is drawn at the top of the sheet.
        QVERIFY(inked(picture, QRect(30, 52, 120, 20)));
        sheet->dismiss();
    }
};

QTEST_MAIN(TestAboutScreenshots)
#include "test_about_screenshots.moc"
