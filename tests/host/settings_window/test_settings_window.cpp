// The settings window in the running program: every way to open it, one window at a time, the general switches
// (the tray icon and the autostart entry), and resetting every setting.
#include "settings_window_fixture.h"

#include <QComboBox>

#include "host/settings_window/autostart_entry.h"
#include "host/settings_window/general_card.h"
#include "host/settings_window/maintenance_card.h"
#include "host/settings_window/debug_button.h"
#include "host/settings_window/settings_toggle_row.h"
#include "host/settings_window/toggle_switch.h"
#include "host/settings_window/tool_path_row.h"
#include "host/settings_window/tools_card.h"
#include "host/status_menu.h"
#include "library/state.h"
#include "library/utils/cli.h"
#include "tests/host/tray_test_support.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

using namespace settingsWindowTest;
using engine::Value;

// Exercises the settings window in a running program that has a tray host: how it opens, that only
// one exists at a time, the two general switches, the reset tile, and the names and keyboard reach
// of every control. initTestCase picks the XEmbed tray, clears the store and the autostart entry,
// starts a tray host process and then the program, and records the settings events the main window
// announces. init closes any open settings window, so each test opens a fresh one through the
// channel. Tests that look at events take a count first and compare only what came after it.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> _program;
    MainPanelWindow *_window = nullptr;
    // Tray host process, started before the program and stopped last in cleanupTestCase.
    QProcess *_tray = nullptr;
    // Records setting-change events from the main window for the whole run, which is why tests
    // slice by counts taken beforehand.
    std::unique_ptr<SettingsEventRecorder> _events;

    // Closes every open settings window and waits until none is listed, since a window may go away
    // only after close has returned.
    void closeSettings()
    {
        for (SettingsWindow *open : openSettingsWindows())
            open->close();
        QTRY_VERIFY(openSettingsWindows().isEmpty());
    }

    // Looks up the switch through the general card's row for that key.
    ToggleSwitch *switchFor(SettingsWindow *settings, const char *key)
    {
        return settings->generalCard()->toggleRow(QString::fromLatin1(key))->toggle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        trayTest::useXEmbedTray();
        QFile::remove(nativeStore().fileName());
        QFile::remove(autostartEntry::path());
        // The tray host is running before the program starts, so the status menu has a tray for
        // its item from the first moment.
        _tray = trayTest::startTrayHost(this);
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
        // Recording starts before any test changes a setting.
        _events = std::make_unique<SettingsEventRecorder>(*_window);
        // Start-up's detection of tool paths writes to the store; it is over before the tests change it.
        QTRY_VERIFY_WITH_TIMEOUT(cli().isInitialized(), 20000);
    }

    // Settings windows are closed before the program is destroyed, and the tray host is stopped
    // last.
    void cleanupTestCase()
    {
        closeSettings();
        _program.reset();
        hostTest::stopProcess(_tray);
    }

    void init() { closeSettings(); }

    // The log shows the window created on the first open, only raised on the second, and created
    // again after the first was closed; the QPointer shows the closed window was deleted.
    void openingTwiceLeavesOneWindowAndAClosedOneIsNeverReused()
    {
        testSupport::LogCapture log;
        QPointer<SettingsWindow> first = openThroughTheChannel(*_window);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(first->size(), SettingsWindow::contentSize);
        QVERIFY(log.contains(QStringLiteral("[SETTINGS] showSettings called")));
        QVERIFY(log.contains(QStringLiteral("[SETTINGS] Creating new settings window")));
        QVERIFY(log.contains(QStringLiteral("[SETTINGS] showSettingsWindow completed")));

        SettingsWindow *second = openThroughTheChannel(*_window);
        // The second open returns the very same window that is already visible.
        QCOMPARE(second, first.data());
        QCOMPARE(openSettingsWindows().size(), 1);
        QVERIFY(log.contains(QStringLiteral("[SETTINGS] Settings window already visible, bringing to front")));

        first->close();
        // The QPointer turns null once the closed window is deleted, which may happen later in the
        // event loop; the controller no longer holds it either.
        QTRY_VERIFY(!first);
        QVERIFY(!_window->settingsWindowController()->window());
        SettingsWindow *third = openThroughTheChannel(*_window);
        QVERIFY(third);
        QVERIFY(third->isVisible());
        QCOMPARE(openSettingsWindows().size(), 1);
        // Two creations in the log prove the third open built a new window instead of reusing the
        // closed one.
        QCOMPARE(log.count(QStringLiteral("[SETTINGS] Creating new settings window")), 2);
    }

    void trayItemAndGearOpenIt_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("tray menu") << QStringLiteral("tray");
        QTest::newRow("shelf's gear") << QStringLiteral("gear");
    }
    // Opens the window either from the tray menu or by the gear on the shelf, and expects exactly
    // one settings window exposed in both cases.
    void trayItemAndGearOpenIt()
    {
        QFETCH(QString, way);
        if (way == u"tray") {
            QVERIFY(_window->statusMenu()->hasStatusItem());
            // await gives an empty string when the menu item was chosen, otherwise the reason it
            // could not be.
            const QString failure = hostTest::await(trayTest::chooseFromTrayMenu(*_window->statusMenu(), QStringLiteral("Settings…")));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        } else {
            // Pin mode followed by the show tag makes the main window visible, so its gear button
            // can be clicked.
            appMode() = AppMode::pin;
            _window->menuItemClicked(StatusMenu::showTag);
            QTRY_VERIFY_WITH_TIMEOUT(_window->isVisible(), 10000);
            QWidget *gear = _window->engineViewController()->view()->findChild<QWidget *>(QStringLiteral("settingsButton"));
            QVERIFY(gear);
            QTRY_VERIFY(gear->isVisible());
            QTest::mouseClick(gear, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(openSettingsWindows().size(), 1, 10000);
        QVERIFY(QTest::qWaitForWindowExposed(openSettingsWindows().first()));
        // The gear case hides the main window again, so later tests start without it.
        if (way == u"gear") {
            _window->menuItemClicked(StatusMenu::hideTag);
            QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 10000);
        }
    }

    void trayIconSwitchRemovesAndRecreatesTheIconAtOnce()
    {
        // An empty Value clears the stored key, so the switch opens at its default, on.
        SettingsBridge::setSetting(QStringLiteral("showMenuBarIcon"), Value());
        SettingsWindow *settings = openThroughTheChannel(*_window);
        StatusMenu *menu = _window->statusMenu();
        QVERIFY(menu->hasStatusItem());
        ToggleSwitch *toggle = switchFor(settings, settingsKeys::showMenuBarIcon);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show Tray Icon"));
        QCOMPARE(toggle->accessibleDescription(), QStringLiteral("Display Dropnest icon in the system tray"));

        // Only the events after this count are compared at the end.
        const qsizetype announcedBefore = _events->changesOf(QStringLiteral("showMenuBarIcon")).size();
        testSupport::LogCapture log;
        // The click acts at once: the switch flips, the status item is removed, and the store
        // holds false as text.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!menu->hasStatusItem());
        QCOMPARE(nativeStore().value(QStringLiteral("showMenuBarIcon")).toString(), QStringLiteral("false"));
        QVERIFY(log.contains(QStringLiteral("[SETTINGS] showMenuBarIcon onChange triggered - new value: false")));

        // The keyboard reaches it too.
        toggle->setFocus();
        // Space toggles the focused switch back on, which creates one new status item, as the log
        // count shows.
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QVERIFY(menu->hasStatusItem());
        QVERIFY(menu->trayIcon()->isVisible());
        QCOMPARE(log.count(QStringLiteral("[SETTINGS] Created new status item")), 1);
        QCOMPARE(nativeStore().value(QStringLiteral("showMenuBarIcon")).toString(), QStringLiteral("true"));
        // Both changes are announced in order, false then true.
        QTRY_COMPARE(_events->changesOf(QStringLiteral("showMenuBarIcon")).mid(announcedBefore),
                     QList<Value>({Value(false), Value(true)}));
    }

    // The switch writes the autostart entry under the home directory, which must pass
    // desktop-file-validate, and removes it again; the stored value follows the entry in both
    // directions.
    void launchAtLoginWritesAndRemovesTheAutostartEntry()
    {
        QFile::remove(autostartEntry::path());
        SettingsWindow *settings = openThroughTheChannel(*_window);
        ToggleSwitch *toggle = switchFor(settings, settingsKeys::launchAtLogin);
        QVERIFY(!toggle->isChecked());

        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(QFile::exists(autostartEntry::path()));
        QVERIFY(autostartEntry::path().startsWith(QDir::homePath()));
        // desktop-file-validate exits with 0 only for an entry it accepts.
        QCOMPARE(QProcess::execute(QStringLiteral("desktop-file-validate"), {autostartEntry::path()}), 0);
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("launchAtLogin")), Value(true));
        QTRY_COMPARE(_events->lastChangeOf(QStringLiteral("launchAtLogin")), Value(true));

        // The entry decides what the switch shows, whatever is stored.
        SettingsBridge::setSetting(QStringLiteral("launchAtLogin"), false);
        // Reopening reads the switch again; it shows on because the entry still exists, though
        // false was stored.
        closeSettings();
        settings = openThroughTheChannel(*_window);
        toggle = switchFor(settings, settingsKeys::launchAtLogin);
        QVERIFY(toggle->isChecked());

        // Turning the switch off removes the entry and stores false.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!QFile::exists(autostartEntry::path()));
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("launchAtLogin")), Value(false));
    }

    // Moves paths, the theme and both switches away from their defaults, cancels a reset once,
    // then confirms one and checks the store, the autostart entry, the open window's controls and
    // the events.
    void resetRemovesEveryKeyAndTheOpenWindowShowsTheDefaults()
    {
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/usr/bin/ffmpeg"));
        SettingsBridge::setSetting(QStringLiteral("sevenZipPath"), QStringLiteral("/usr/bin/7zz"));
        SettingsBridge::setSetting(QStringLiteral("theme"), QStringLiteral("Dark"));
        // gifskiPath is stored as empty, so the window already shows an empty path before the
        // reset.
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), QString());
        SettingsWindow *settings = openThroughTheChannel(*_window);
        QTest::mouseClick(switchFor(settings, settingsKeys::showMenuBarIcon), Qt::LeftButton);
        QVERIFY(!switchFor(settings, settingsKeys::showMenuBarIcon)->isChecked());
        QTest::mouseClick(switchFor(settings, settingsKeys::launchAtLogin), Qt::LeftButton);
        QVERIFY(switchFor(settings, settingsKeys::launchAtLogin)->isChecked());
        QVERIFY(!_window->statusMenu()->hasStatusItem());
        QVERIFY(QFile::exists(autostartEntry::path()));
        QCOMPARE(settings->toolsCard()->row(QStringLiteral("ffmpegPath"))->path(), QStringLiteral("/usr/bin/ffmpeg"));
        // Events before this count are left out of the final check.
        const qsizetype eventsBefore = _events->named(QStringLiteral("settingChanged")).size();

        DebugButton *reset = settings->maintenanceCard()->tile(QStringLiteral("Reset Settings"));
        QVERIFY(reset);
        // Cancel leaves everything as it was.
        QTest::mouseClick(reset, Qt::LeftButton);
        QMessageBox *confirm = waitForAlert();
        QVERIFY(confirm);
        // Cancel changes nothing: the stored theme is still Dark.
        QVERIFY(pressAlertButton(confirm, QStringLiteral("Cancel")));
        QCOMPARE(nativeStore().value(QStringLiteral("theme")).toString(), QStringLiteral("Dark"));

        QTest::mouseClick(reset, Qt::LeftButton);
        confirm = waitForAlert();
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), QStringLiteral("Reset All Settings"));
        QCOMPARE(confirm->informativeText(),
                 QStringLiteral("This will reset all settings to their default values. This action cannot be undone."));
        QCOMPARE(confirm->icon(), QMessageBox::Critical);
        QCOMPARE(buttonTitles(confirm), QStringList({"Reset", "Cancel"}));
        QVERIFY(pressAlertButton(confirm, QStringLiteral("Reset")));
        QMessageBox *done = waitForAlert();
        QVERIFY(done);
        QCOMPARE(done->text(), QStringLiteral("Settings Reset"));
        QCOMPARE(done->informativeText(), QStringLiteral("All settings have been reset to defaults. Please restart the app."));
        QVERIFY(pressAlertButton(done, QStringLiteral("OK")));

        // Every key in the settings table must be gone from the store, not merely set to a default
        // value.
        for (const SettingDefinition &setting : settingsTable())
            QVERIFY2(!nativeStore().contains(setting.key), qPrintable(setting.key));
        QVERIFY(!QFile::exists(autostartEntry::path()));
        for (ToolPathRow *row : settings->toolsCard()->rows())
            QCOMPARE(row->path(), QString());
        QVERIFY(switchFor(settings, settingsKeys::showMenuBarIcon)->isChecked());
        QVERIFY(!switchFor(settings, settingsKeys::launchAtLogin)->isChecked());
        // What the window showed differently is announced, and the host shows its tray icon again.
        QVERIFY(_window->statusMenu()->hasStatusItem());
        // At least four: the two paths and the two switches the window showed differently from
        // their defaults.
        QTRY_VERIFY(_events->named(QStringLiteral("settingChanged")).size() >= eventsBefore + 4);
        QCOMPARE(_events->lastChangeOf(QStringLiteral("ffmpegPath")), Value(QString()));
        QCOMPARE(_events->lastChangeOf(QStringLiteral("sevenZipPath")), Value(QString()));
        QCOMPARE(_events->lastChangeOf(QStringLiteral("showMenuBarIcon")), Value(true));
        QCOMPARE(_events->lastChangeOf(QStringLiteral("launchAtLogin")), Value(false));
        // A path that was already empty shows no change and is not announced.
        QVERIFY(_events->changesOf(QStringLiteral("gifskiPath")).isEmpty());
    }

    // Counts every button, line edit and combo box in the window apart from tool buttons, and
    // requires each to have an accessible name and description and to take focus by Tab.
    void everyControlHasANameAndIsReachableByKeyboard()
    {
        SettingsWindow *settings = openThroughTheChannel(*_window);
        const QList<QWidget *> widgets = settings->findChildren<QWidget *>();
        int controls = 0;
        for (QWidget *widget : widgets) {
            if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget) &&
                !qobject_cast<QComboBox *>(widget))
                continue;
            if (qobject_cast<QToolButton *>(widget))
                continue; // the line edits' own clear buttons
            ++controls;
            // The class name identifies a control that has no name to print.
            QVERIFY2(!widget->accessibleName().isEmpty(), widget->metaObject()->className());
            QVERIFY2(!widget->accessibleDescription().isEmpty(), qPrintable(widget->accessibleName()));
            QVERIFY2(widget->focusPolicy() & Qt::TabFocus, qPrintable(widget->accessibleName()));
        }
        // Two switches, the edge choice, the shortcut field and its Clear button, six rows of a field and three
        // buttons, four tiles.
        QCOMPARE(controls, 2 + 3 + 6 * 4 + 4);
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
