// The drop zone and shortcut settings in the running program: what is stored is read back with its default when
// it is missing or unreadable; the General card stores the user's choices and shows them again; the shortcut
// follows them on the X server, and the card says when another program holds the keys.
#include "tests/host/settings_window/settings_window_fixture.h"

#include "host/panel_triggers/edge_drop_zone.h"
#include "host/panel_triggers/global_shortcut.h"
#include "host/panel_triggers/panel_triggers.h"
#include "host/panel_triggers/trigger_settings.h"
#include "host/settings_window/edge_zone_row.h"
#include "host/settings_window/general_card.h"
#include "host/settings_window/shortcut_row.h"
#include "tests/e2e/helpers/test_x_display.h"

#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <X11/Xlib.h>

using namespace settingsWindowTest;
using engine::Value;

namespace {

// Another program's hold on a key combination of the X server (a connection of the test's own).
class OtherProgramsGrab
{
public:
    // Opens a separate connection to the same X server, so the grab belongs to a client other than
    // the program under test.
    OtherProgramsGrab(const char *keysym, unsigned int modifiers) : _display(XOpenDisplay(nullptr)), _modifiers(modifiers)
    {
        _keycode = XKeysymToKeycode(_display, XStringToKeysym(keysym));
        // Grabs the key only with exactly these modifiers on the root window; the test passes
        // ControlMask with Mod1Mask to match Qt's Ctrl+Alt.
        XGrabKey(_display, _keycode, _modifiers, DefaultRootWindow(_display), False, GrabModeAsync, GrabModeAsync);
        // Waits until the server has handled the grab, so the program's later grab attempt finds
        // the keys taken.
        XSync(_display, False);
    }
    ~OtherProgramsGrab()
    {
        // Releasing before closing hands the combination back; the test relies on this at the end
        // of its inner scope.
        XUngrabKey(_display, _keycode, _modifiers, DefaultRootWindow(_display));
        XCloseDisplay(_display);
    }

private:
    Display *_display;
    unsigned int _modifiers;
    int _keycode;
};

} // namespace

// Runs against one program started in initTestCase; each test resets the settings it changes to
// absent, so the next one sees the defaults.
class TestPanelTriggers : public QObject
{
    Q_OBJECT

private:
    // Only used to form a bus path inside an empty directory, so no session bus answers.
    QTemporaryDir _noBus;
    std::unique_ptr<AppDelegate> _program;
    // Records the settings events the program sends, so tests can wait for the app library to be
    // told of a change.
    std::unique_ptr<SettingsEventRecorder> _events;

    GlobalShortcut *shortcut() const { return _program->triggers()->shortcut(); }

    SettingsWindow *openSettings()
    {
        // Open windows are closed first, so the returned window's card is built from the store as
        // it is now.
        for (SettingsWindow *open : openSettingsWindows())
            open->close();
        return openThroughTheChannel(*_program->mainWindow());
    }

    // Types a combination into the shortcut field, as the user does.
    static void type(ShortcutRow *row, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The field gets focus first, as it would when the user types into it.
        row->field()->setFocus();
        QTest::keyClick(row->field(), key, modifiers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No session bus here, so no desktop shortcut service: the program grabs keys on the X server.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(_noBus.filePath(QStringLiteral("bus"))));
        // The store file is removed before the program starts, so it begins with the defaults:
        // edge zone off and Ctrl+Alt+P.
        QFile::remove(nativeStore().fileName());
        _program = hostTest::startProgram();
        _events = std::make_unique<SettingsEventRecorder>(*_program->mainWindow());
        // The edge zone object exists even while the stored side is off.
        QVERIFY(_program->triggers()->edgeZone());
        // QTRY because the grab may be set up only after start returns.
        QTRY_COMPARE(shortcut()->state().way, GlobalShortcut::Way::keyGrab);
        QCOMPARE(shortcut()->state().shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    }

    void cleanupTestCase()
    {
        // Settings windows are closed while the program is still alive.
        for (SettingsWindow *open : openSettingsWindows())
            open->close();
        _program.reset();
    }

    // Each row stores a raw value and gives the name it should read back as. The edge accepts only
    // the exact lower-case names "right", "left" and "top" and reads anything else as "off"; the
    // shortcut falls back to Ctrl+Alt+P when absent or unusable (two chords, an unknown key, a
    // lone letter, a lone modifier, a number), while an empty string is kept and means off.
    void storedValuesAreReadWithTheirDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QString>("read");
        const QString edge = QStringLiteral("edgeDropZone"), keys = QStringLiteral("globalShortcut");
        QTest::newRow("edge right") << edge << Value(QStringLiteral("right")) << QStringLiteral("right");
        QTest::newRow("edge left") << edge << Value(QStringLiteral("left")) << QStringLiteral("left");
        QTest::newRow("edge top") << edge << Value(QStringLiteral("top")) << QStringLiteral("top");
        QTest::newRow("edge absent") << edge << Value() << QStringLiteral("off");
        QTest::newRow("edge unknown side") << edge << Value(QStringLiteral("bottom")) << QStringLiteral("off");
        QTest::newRow("edge in capitals") << edge << Value(QStringLiteral("RIGHT")) << QStringLiteral("off");
        QTest::newRow("edge a number") << edge << Value(qint64(2)) << QStringLiteral("off");
        QTest::newRow("keys chosen") << keys << Value(QStringLiteral("Ctrl+Shift+F5")) << QStringLiteral("Ctrl+Shift+F5");
        QTest::newRow("keys with Super") << keys << Value(QStringLiteral("Meta+Space")) << QStringLiteral("Meta+Space");
        QTest::newRow("function key alone") << keys << Value(QStringLiteral("F9")) << QStringLiteral("F9");
        QTest::newRow("keys turned off") << keys << Value(QString()) << QString();
        QTest::newRow("keys absent") << keys << Value() << QStringLiteral("Ctrl+Alt+P");
        QTest::newRow("two keys in a row") << keys << Value(QStringLiteral("Ctrl+Alt+P, Q")) << QStringLiteral("Ctrl+Alt+P");
        QTest::newRow("no key at all") << keys << Value(QStringLiteral("Ctrl+Alt+Banana")) << QStringLiteral("Ctrl+Alt+P");
        QTest::newRow("a letter alone") << keys << Value(QStringLiteral("P")) << QStringLiteral("Ctrl+Alt+P");
        QTest::newRow("a modifier alone") << keys << Value(QStringLiteral("Ctrl")) << QStringLiteral("Ctrl+Alt+P");
        QTest::newRow("keys a number") << keys << Value(qint64(7)) << QStringLiteral("Ctrl+Alt+P");
    }
    void storedValuesAreReadWithTheirDefaults()
    {
        QFETCH(QString, key);
        QFETCH(Value, stored);
        QFETCH(QString, read);
        // Writing through SettingsBridge lets the running triggers follow the new value, which the
        // checks below rely on.
        SettingsBridge::setSetting(key, stored);
        if (key == u"edgeDropZone") {
            QCOMPARE(triggerSettings::edgeSideName(triggerSettings::storedEdgeSide()), read);
            // The running zone follows the store.
            QCOMPARE(_program->triggers()->edgeZone()->side(), triggerSettings::storedEdgeSide());
        } else {
            QCOMPARE(triggerSettings::storedShortcut().toString(QKeySequence::PortableText), read);
            // QTRY because the shortcut is re-registered after the store changes.
            QTRY_COMPARE(shortcut()->state().shortcut, triggerSettings::storedShortcut());
        }
        // A settings window opened now shows what was read.
        GeneralCard *card = openSettings()->generalCard();
        if (key == u"edgeDropZone")
            QCOMPARE(card->edgeZoneRow()->shown(), Value(read));
        else
            QCOMPARE(card->shortcutRow()->shown(), Value(read));
        // Storing Value() removes the setting, so later rows and tests start from the defaults.
        SettingsBridge::setSetting(key, Value());
    }

    void edgeChosenInTheCardIsStoredAnnouncedAndShownAgain()
    {
        QComboBox *choice = openSettings()->generalCard()->edgeZoneRow()->choice();
        QCOMPARE(choice->accessibleName(), QStringLiteral("Drop Zone at Screen Edge"));
        // Off is shown because the store was emptied at start and each test resets its setting.
        QCOMPARE(choice->currentText(), QStringLiteral("Off"));
        choice->setFocus();
        // Two Down presses move from Off to Right Edge, so Right Edge sits two entries after Off
        // in the list.
        QTest::keyClick(choice, Qt::Key_Down);
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), QStringLiteral("Right Edge"));
        QCOMPARE(nativeStore().value(QStringLiteral("edgeDropZone")).toString(), QStringLiteral("right"));
        QCOMPARE(_program->triggers()->edgeZone()->side(), triggerSettings::EdgeSide::right);
        // The change reaches the app library as an event, which may arrive later, hence QTRY.
        QTRY_COMPARE(_events->lastChangeOf(QStringLiteral("edgeDropZone")), Value(QStringLiteral("right")));

        // A freshly opened window reads the stored choice back.
        QCOMPARE(openSettings()->generalCard()->edgeZoneRow()->choice()->currentText(), QStringLiteral("Right Edge"));
        SettingsBridge::setSetting(QStringLiteral("edgeDropZone"), Value());
    }

    void shortcutTypedInTheCardIsStoredAndWorksOnTheServer()
    {
        ShortcutRow *row = openSettings()->generalCard()->shortcutRow();
        // The accessible name sits on the line edit inside the key sequence field, not on the
        // field itself.
        QCOMPARE(row->field()->findChild<QLineEdit *>()->accessibleName(), QStringLiteral("Global Shortcut"));
        type(row, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(nativeStore().value(QStringLiteral("globalShortcut")).toString(), QStringLiteral("Ctrl+Shift+K"));
        QTRY_COMPARE(shortcut()->state().shortcut, QKeySequence(QStringLiteral("Ctrl+Shift+K")));
        QCOMPARE(shortcut()->state().way, GlobalShortcut::Way::keyGrab);
        QCOMPARE(row->note(), QStringLiteral("Works in every program."));

        // The new keys, pressed on the server's keyboard, reach the program; the old ones no longer do (with the
        // settings window closed, as they would go to its focused field).
        for (SettingsWindow *open : openSettingsWindows())
            open->close();
        // The spy is attached before any key is pressed, so each activation is counted.
        QSignalSpy activated(shortcut(), &GlobalShortcut::activated);
        // Presses on the server's keyboard: first the old Ctrl+Alt+P, then the new Ctrl+Shift+K,
        // each released in reverse order; one activation shows only the new keys still work.
        TestXDisplay x;
        for (const char *key : {"Control_L", "Alt_L", "p"})
            x.key(key, true);
        for (const char *key : {"p", "Alt_L", "Control_L"})
            x.key(key, false);
        for (const char *key : {"Control_L", "Shift_L", "k"})
            x.key(key, true);
        for (const char *key : {"k", "Shift_L", "Control_L"})
            x.key(key, false);
        QTRY_COMPARE(activated.size(), 1);
        // An activation shows the panel; the menu item click that follows must hide it again.
        QTRY_VERIFY(_program->mainWindow()->isVisible());
        _program->mainWindow()->menuItemClicked(2);
        QTRY_VERIFY(!_program->mainWindow()->isVisible());

        // A key that types is refused, and the stored shortcut stays.
        row = openSettings()->generalCard()->shortcutRow();
        // A key with no modifier types text, so the field refuses it and the note explains why.
        type(row, Qt::Key_K, Qt::NoModifier);
        QTRY_VERIFY2(row->note().contains(QStringLiteral("cannot be a shortcut")), qPrintable(row->note()));
        QCOMPARE(row->shown(), Value(QStringLiteral("Ctrl+Shift+K")));
        QCOMPARE(nativeStore().value(QStringLiteral("globalShortcut")).toString(), QStringLiteral("Ctrl+Shift+K"));

        // Cleared, the shortcut is off.
        QTest::mouseClick(row->clearButton(), Qt::LeftButton);
        QCOMPARE(nativeStore().value(QStringLiteral("globalShortcut")).toString(), QString());
        QTRY_VERIFY(shortcut()->state().shortcut.isEmpty());
        QCOMPARE(row->note(), QStringLiteral("No shortcut is set."));
        // Resets the setting to absent so later tests see the default again.
        SettingsBridge::setSetting(QStringLiteral("globalShortcut"), Value());
    }

    void keysHeldByAnotherProgramAreReportedInTheCard()
    {
        ShortcutRow *row = openSettings()->generalCard()->shortcutRow();
        {
            // The grab is taken before the keys are chosen, so the program's own grab fails; it
            // ends with this block.
            OtherProgramsGrab other("h", ControlMask | Mod1Mask);
            type(row, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
            QTRY_COMPARE(shortcut()->state().shortcut, QKeySequence(QStringLiteral("Ctrl+Alt+H")));
            QCOMPARE(shortcut()->state().way, GlobalShortcut::Way::none);
            const QString expected = QStringLiteral("The shortcut cannot be used: another program already uses %1.")
                                         .arg(QKeySequence(QStringLiteral("Ctrl+Alt+H")).toString(QKeySequence::NativeText));
            QCOMPARE(shortcut()->state().problem, expected);
            QCOMPARE(row->note(), expected);
            QVERIFY(row->findChild<QLabel *>(QStringLiteral("globalShortcutNote"))->isVisible());
        }
        // Once the other program lets go, choosing the keys again takes them.
        SettingsBridge::setSetting(QStringLiteral("globalShortcut"), QStringLiteral("Ctrl+Alt+P"));
        // The store was just set back to Ctrl+Alt+P, so typing Ctrl+Alt+H is a change again and
        // the program retries the grab, which now succeeds.
        type(row, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        QTRY_COMPARE(shortcut()->state().way, GlobalShortcut::Way::keyGrab);
        QCOMPARE(row->note(), QStringLiteral("Works in every program."));
        SettingsBridge::setSetting(QStringLiteral("globalShortcut"), Value());
    }
};

// Runs the tests with a full application, as the program's windows and the X connection need one.
QTEST_MAIN(TestPanelTriggers)
#include "test_panel_triggers.moc"
