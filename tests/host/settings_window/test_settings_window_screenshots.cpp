// Pictures of the settings window, scrolled to each card, in light and dark appearance; saved under
// <build>/artifacts, each with the facts it must show.
#include "settings_window_fixture.h"

#include "host/panel_triggers/global_shortcut.h"
#include "host/settings_window/debug_button.h"
#include "host/settings_window/general_card.h"
#include "host/settings_window/maintenance_card.h"
#include "host/settings_window/settings_card.h"
#include "host/settings_window/settings_palette.h"
#include "host/settings_window/shortcut_row.h"
#include "host/settings_window/tool_path_row.h"
#include "host/settings_window/tools_card.h"
#include "tests/support/test_appearance.h"

#include <QComboBox>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <X11/Xlib.h>

using namespace settingsWindowTest;

namespace {

// Takes pictures of a 640 by 480 settings window scrolled to each card, in light and dark, and
// checks colours and widget placement in them. initTestCase stores a light palette, writes
// settings for two tool paths and the drop edge, and has a second X connection grab Ctrl+Alt+P so
// the shortcut reports a conflict, all before creating the window. setDark switches appearance
// from that palette; card, scrollTo, picture and pixel find a card, bring it into view, grab and
// save the window, and read colours in logical points. Files go under
// DROPNEST_BIN_DIR/../artifacts, created when missing.
QString artifactPath(const QString &name)
{
    QDir dir(qEnvironmentVariable("DROPNEST_BIN_DIR") + QStringLiteral("/../artifacts"));
    dir.mkpath(QStringLiteral("."));
    return dir.absoluteFilePath(name);
}

// Compares red, green and blue each within the tolerance and ignores alpha, so small rounding in
// drawn colours does not fail a check.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestSettingsWindowScreenshots : public QObject
{
    Q_OBJECT

private:
    // The light palette built in initTestCase; setDark derives both appearances from it.
    QPalette _light;
    QTemporaryDir _files;
    // The window under test, created and deleted by this test rather than by a running program.
    SettingsWindow *_window = nullptr;
    // Another program holding the shortcut's keys, so that the General card says why the shortcut does not work.
    Display *_otherProgram = nullptr;
    // Registers the shortcut, so its state reports the conflict with the grab.
    std::unique_ptr<GlobalShortcut> _shortcut;

    void setDark(bool dark)
    {
        testSupport::applyAppearance(_light, dark);
        // The short wait lets the widgets repaint in the new appearance before a picture is taken.
        QTest::qWait(100);
    }

    // Returns null for an unknown id, which eachCard checks.
    SettingsCard *card(const QString &id)
    {
        for (SettingsCard *card : _window->cards()) {
            if (card->id() == id)
                return card;
        }
        return nullptr;
    }

    void scrollTo(SettingsCard *card)
    {
        // Cards after the first are scrolled to 10 points above their top, so the panel starts
        // close to the window's upper edge.
        QScrollBar *bar = _window->scrollArea()->verticalScrollBar();
        // The first card is shown with the header above it.
        bar->setValue(card == _window->cards().first() ? 0 : card->y() - 10);
        QTest::qWait(50);
    }

    // Saves the grab in the artifacts folder, logs its path so it can be found from the test
    // output, and returns the image for pixel checks.
    QImage picture(const QString &name)
    {
        const QPixmap grabbed = _window->grab();
        grabbed.save(artifactPath(name));
        qInfo().noquote() << "picture:" << artifactPath(name);
        return grabbed.toImage();
    }

    // Points are logical; multiplying by the device pixel ratio reads the matching pixel of a
    // high-density grab, so (6, 45) at ratio 2 reads (12, 90).
    QColor pixel(const QImage &image, QPoint point)
    {
        return image.pixelColor((QPointF(point) * image.devicePixelRatio()).toPoint());
    }

    // panelRect is in the card's coordinates; mapping its corner gives the panel in window
    // coordinates, with the size unchanged.
    QRect panelInWindow(SettingsCard *card)
    {
        return QRect(card->mapTo(_window, card->panelRect().topLeft()), card->panelRect().size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Removing the store file makes every setting start from its default, apart from those set
        // below.
        QFile::remove(nativeStore().fileName());
        _light = QApplication::palette();
        _light.setColor(QPalette::Window, QColor(236, 236, 236));
        _light.setColor(QPalette::WindowText, Qt::black);
        _light.setColor(QPalette::Base, Qt::white);
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/usr/bin/ffmpeg"));
        // An empty plain file stored as the image tool path; its row reports a problem, as
        // eachCard checks.
        const QString plain = _files.filePath(QStringLiteral("magick"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SettingsBridge::setSetting(QStringLiteral("imagemagickPath"), plain);
        SettingsBridge::setSetting(QStringLiteral("edgeDropZone"), QStringLiteral("right"));
        // The session bus address points at a socket path that does not exist, so no session bus
        // can be reached from here on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(_files.filePath(QStringLiteral("no-bus"))));
        // A separate X connection grabs Ctrl+Alt+P on the root window; XSync makes sure the grab
        // is in place before the shortcut asks for the same keys.
        _otherProgram = XOpenDisplay(nullptr);
        XGrabKey(_otherProgram, XKeysymToKeycode(_otherProgram, XStringToKeysym("p")), ControlMask | Mod1Mask,
                 DefaultRootWindow(_otherProgram), False, GrabModeAsync, GrabModeAsync);
        XSync(_otherProgram, False);
        _shortcut = std::make_unique<GlobalShortcut>();
        _shortcut->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        // Waits until the shortcut reports a problem caused by the grab.
        QTRY_VERIFY(!_shortcut->state().problem.isEmpty());
        _window = new SettingsWindow;
        _window->move(40, 40);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        // The cursor is moved well away from the window, so no card is hovered in the pictures.
        QCursor::setPos(1800, 1000);
    }

    void cleanupTestCase()
    {
        // The window goes before the shortcut, and the other X connection is closed last.
        delete _window;
        _shortcut.reset();
        XCloseDisplay(_otherProgram);
    }

    // Six rows: three cards, each in light and dark.
    void eachCard_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("dark");
        for (const char *id : {"general", "cli", "debug"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 light").arg(QLatin1String(id)))) << QString::fromLatin1(id) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 dark").arg(QLatin1String(id)))) << QString::fromLatin1(id) << true;
        }
    }
    void eachCard()
    {
        QFETCH(QString, id);
        QFETCH(bool, dark);
        setDark(dark);
        SettingsCard *shown = card(id);
        QVERIFY(shown);
        scrollTo(shown);
        const QImage image = picture(QStringLiteral("settings_%1_%2.png").arg(id, dark ? u"dark" : u"light"));

        // The grab is in device pixels; divided by the ratio it must be the window's 640 by 480
        // points.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(640, 480));
        const QRect panel = panelInWindow(shown);
        QVERIFY(panel.top() >= 0 && panel.top() < 480);
        // The card stands on the window's background, 20 points from its left edge.
        QCOMPARE(panel.left(), 20);
        // x = 6 lies left of the panel, which starts at 20; the row is 40 points into the panel,
        // clamped to 5..470 so it stays inside the picture.
        const QColor background = pixel(image, QPoint(6, qBound(5, panel.top() + 40, 470)));
        QVERIFY2(near(background, QApplication::palette().color(QPalette::Window)), qPrintable(background.name()));
        // 8 points inside the panel's left edge and 60 down reads the card's own surface.
        const QColor surface = pixel(image, QPoint(panel.left() + 8, qBound(5, panel.top() + 60, 470)));
        QVERIFY2(near(surface, settingsPalette::cardBackground()), qPrintable(surface.name()));
        QCOMPARE(settingsPalette::isDark(), dark);
        // The card's title is drawn in the text colour of the appearance.
        const QRect titleArea(panel.left() + 16 + 32 + 10, panel.top() + 16, 120, 32);
        // One pixel in the box brighter than 200 in dark, or darker than 60 in light, counts as
        // title ink; both loops stop at the first.
        bool ink = false;
        for (int x = titleArea.left(); x < titleArea.right() && !ink; ++x) {
            for (int y = qMax(0, titleArea.top()); y < qMin(480, titleArea.bottom()) && !ink; ++y) {
                const QColor c = pixel(image, QPoint(x, y));
                ink = dark ? c.lightness() > 200 : c.lightness() < 60;
            }
        }
        QVERIFY(ink);

        if (id == u"debug") {
            // The destructive tile is red whatever its tint; the others keep theirs.
            MaintenanceCard *maintenance = _window->maintenanceCard();
            QCOMPARE(maintenance->tile(QStringLiteral("Reset Settings"))->symbolColor(), settingsPalette::tint(settingsPalette::Tint::red));
            QCOMPARE(maintenance->tile(QStringLiteral("Export Debug Info"))->symbolColor(), settingsPalette::tint(settingsPalette::Tint::green));
        }
        if (id == u"general") {
            // The drop zone and the shortcut show in the picture with what is stored, and the card says that
            // another program holds the shortcut's keys.
            GeneralCard *general = _window->generalCard();
            QComboBox *edge = general->edgeZoneRow()->choice();
            QCOMPARE(edge->currentText(), QStringLiteral("Right Edge"));
            ShortcutRow *keys = general->shortcutRow();
            QCOMPARE(keys->field()->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
            auto *note = keys->findChild<QLabel *>(QStringLiteral("globalShortcutNote"));
            QVERIFY(note->isVisible());
            QVERIFY2(note->text().contains(QStringLiteral("another program already uses")), qPrintable(note->text()));
            for (QWidget *shown : {static_cast<QWidget *>(edge), static_cast<QWidget *>(keys->field()), static_cast<QWidget *>(note)}) {
                const QRect area(shown->mapTo(_window, QPoint(0, 0)), shown->size());
                QVERIFY2(QRect(0, 0, 640, 480).contains(area), qPrintable(shown->objectName()));
            }
        }
        if (id == u"cli") {
            // The image tool row reports a problem for the empty file, and the stored path shows
            // in the other tool's row.
            ToolPathRow *magick = _window->toolsCard()->row(QStringLiteral("imagemagickPath"));
            QVERIFY(!magick->problem().isEmpty());
            QCOMPARE(_window->toolsCard()->row(QStringLiteral("ffmpegPath"))->path(), QStringLiteral("/usr/bin/ffmpeg"));
        }
    }

    // Compares a pixel 6 points below the panel, before and after hovering it; with a hovered
    // shadow opacity of 0.15 that pixel has to get darker.
    void hoveredCardCastsAStrongerShadow()
    {
        setDark(false);
        SettingsCard *general = card(QStringLiteral("general"));
        scrollTo(general);
        const QRect panel = panelInWindow(general);
        const QPoint below(panel.center().x(), panel.bottom() + 6);
        QCOMPARE(_window->hoveredCard(), QString());
        const QColor resting = pixel(picture(QStringLiteral("settings_general_resting.png")), below);

        QTest::mouseMove(general, general->panelRect().center());
        QTRY_COMPARE(_window->hoveredCard(), QStringLiteral("general"));
        QVERIFY(general->isHovered());
        QVERIFY(!card(QStringLiteral("cli"))->isHovered());
        QCOMPARE(general->shadow().opacity, 0.15);
        const QColor hovered = pixel(picture(QStringLiteral("settings_general_hovered.png")), below);
        QVERIFY2(hovered.lightness() < resting.lightness(), qPrintable(hovered.name() + u' ' + resting.name()));

        // Moving within the window away from the card, then moving the cursor off the window,
        // clears the hover.
        QTest::mouseMove(_window, QPoint(3, 470));
        QCursor::setPos(1800, 1000);
        QTRY_COMPARE(_window->hoveredCard(), QString());
        QVERIFY(!general->isHovered());
    }
};

QTEST_MAIN(TestSettingsWindowScreenshots)
#include "test_settings_window_screenshots.moc"
