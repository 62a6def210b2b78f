// The settings channel end to end: the app library's SettingsService, the real channel, the host's handler and
// settings store (in this test's own configuration folder), and the host's reaction to changes.
#include "host_test_support.h"

#include "host/settings_bridge.h"
#include "host/status_menu.h"
#include "library/services/settings_service.h"
#include "library/utils/app_context.h"
#include "library/utils/channel_call.h"
#include "library/utils/cli.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QSettings>
#include <QSystemTrayIcon>

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// Each call builds a new QSettings on the same user-scope store the host writes, so tests read the
// file as it now stands.
QSettings nativeStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Dropnest"),
                     QStringLiteral("Dropnest"));
}

// A second client of the settings channel on the app library's side, for requests SettingsService never sends
// malformed. It is never destroyed, since a channel unregisters the side's handler when it goes.
engine::MethodChannel &rawSettingsChannel()
{
    // Created on first call, with the same channel name SettingsService uses.
    static auto *channel =
        new engine::MethodChannel(QString::fromLatin1(SettingsService::channelName), appContext::messenger());
    return *channel;
}

// One settingChanged emission as recorded by a QSignalSpy.
struct Change {
    QString key;
    Value value;
};

// Argument 0 becomes the key and argument 1 the Value, in emission order.
QList<Change> changesIn(const QSignalSpy &spy)
{
    QList<Change> changes;
    for (const QList<QVariant> &arguments : spy)
        changes.append({arguments.at(0).toString(), arguments.at(1).value<Value>()});
    return changes;
}

} // namespace

class TestSettingsChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A fresh store in this test's own configuration folder.
        QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QDir::homePath()));
        // Removed before the program starts, so the host opens an empty store; the prefix check
        // above keeps this inside the test's own folder.
        QFile::remove(nativeStore().fileName());
        // One program serves all tests, which run in declaration order and share its store and
        // menu state; several tests restore a setting for the tests after them.
        _program = hostTest::startProgram();
        _window = _program->mainWindow();
    }

    void freshStoreAnswersNone()
    {
        // Start-up's detection of tool paths stores the path of the ffmpeg it finds; once it is done, the key is
        // taken out again so that it is absent as in a fresh store.
        QTRY_VERIFY_WITH_TIMEOUT(cli().isInitialized(), 20000);
        // Setting a null Value removes the key, as nullRemovesTheKey checks through the channel.
        SettingsBridge::setSetting(QStringLiteral("ffmpegPath"), Value());
        // An absent key answers nullopt from the typed getters and null from getSetting.
        QCOMPARE(hostTest::await(SettingsService::getString(QStringLiteral("ffmpegPath"))), std::nullopt);
        QCOMPARE(hostTest::await(SettingsService::getBool(QStringLiteral("showMenuBarIcon"))), std::nullopt);
        QVERIFY(engine::isNull(hostTest::await(SettingsService::getSetting(QStringLiteral("theme")))));
    }

    void storedPathIsAnsweredAndKeptReadable()
    {
        // A comma and a space inside the path must come back unchanged, both over the channel and
        // straight from the native store.
        const QString path = QStringLiteral("/opt/ffmpeg, static/bin/ffmpeg");
        QSignalSpy changes(&SettingsService::settingsStream(), &SettingsStream::settingChanged);
        hostTest::await(SettingsService::setSetting(QStringLiteral("ffmpegPath"), path));
        QCOMPARE(hostTest::await(SettingsService::getString(QStringLiteral("ffmpegPath"))), path);
        QCOMPARE(nativeStore().value(QStringLiteral("ffmpegPath")), QVariant(path));
        // A change the app library made is not announced back to it.
        QTest::qWait(100);
        QCOMPARE(changes.count(), 0);
    }

    void nullRemovesTheKey()
    {
        hostTest::await(SettingsService::setSetting(QStringLiteral("gifskiPath"), QStringLiteral("/usr/bin/gifski")));
        hostTest::await(SettingsService::setSetting(QStringLiteral("gifskiPath"), Value()));
        QCOMPARE(hostTest::await(SettingsService::getString(QStringLiteral("gifskiPath"))), std::nullopt);
        // Null removes the key from the file itself, not just from the answer.
        QVERIFY(!nativeStore().contains(QStringLiteral("gifskiPath")));
    }

    void showMenuBarIconFollowsTheSetting()
    {
        StatusMenu *menu = _window->statusMenu();
        QVERIFY(menu->hasStatusItem());

        // The item is gone as soon as the await returns: the host reacts before replying.
        hostTest::await(SettingsService::setSetting(QStringLiteral("showMenuBarIcon"), false));
        QVERIFY(!menu->hasStatusItem());
        QCOMPARE(hostTest::await(SettingsService::getBool(QStringLiteral("showMenuBarIcon"))), false);
        // The native store holds the boolean as the string "false".
        QCOMPARE(nativeStore().value(QStringLiteral("showMenuBarIcon")).toString(), QStringLiteral("false"));
        // The next start builds no item.
        QTest::ignoreMessage(QtInfoMsg, "[SETTINGS] Status item was already nil");
        // QTest fails a test whose expected message never appears, so each ignoreMessage here also
        // checks the host's log line.
        _window->setupMenuBar();
        QVERIFY(!menu->hasStatusItem());

        hostTest::await(SettingsService::setSetting(QStringLiteral("showMenuBarIcon"), true));
        QVERIFY(menu->hasStatusItem());
        const QSystemTrayIcon *first = menu->trayIcon();
        QVERIFY(first->isVisible());
        // True while an item exists replaces it: still exactly one.
        QTest::ignoreMessage(QtInfoMsg, "[SETTINGS] Removed existing status item before recreating");
        // A second true while an item exists removes the old item and builds a new one, leaving
        // exactly one.
        hostTest::await(SettingsService::setSetting(QStringLiteral("showMenuBarIcon"), true));
        QVERIFY(menu->hasStatusItem());
        QVERIFY(menu->trayIcon()->isVisible());
        // A second set-up with the setting on keeps the item it has.
        const QSystemTrayIcon *current = menu->trayIcon();
        QTest::ignoreMessage(QtInfoMsg, "[SETTINGS] Status item already exists");
        _window->setupMenuBar();
        // Set-up with the setting already on keeps the very same tray icon object.
        QCOMPARE(menu->trayIcon(), current);
    }

    void nonBooleanShowMenuBarIconIsStoredButIgnored()
    {
        StatusMenu *menu = _window->statusMenu();
        QVERIFY(menu->hasStatusItem());
        QTest::ignoreMessage(QtInfoMsg, "[SETTINGS] showMenuBarIcon value is not a Bool: false");
        // A string is stored as given but does not change the menu, which keeps its item.
        hostTest::await(SettingsService::setSetting(QStringLiteral("showMenuBarIcon"), QStringLiteral("false")));
        QVERIFY(menu->hasStatusItem());
        // It comes back as the string it was, not as a boolean.
        QCOMPARE(hostTest::await(SettingsService::getSetting(QStringLiteral("showMenuBarIcon"))),
                 Value(QStringLiteral("false")));
        // getBool throws rather than converting the string.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 hostTest::await(SettingsService::getBool(QStringLiteral("showMenuBarIcon"))));
        // A later start shows the item.
        QVERIFY(menu->removeStatusItem());
        _window->setupMenuBar();
        QVERIFY(menu->hasStatusItem());
        // Restores a boolean true for the tests that follow.
        hostTest::await(SettingsService::setSetting(QStringLiteral("showMenuBarIcon"), true));
    }

    // Keys the host does not react to, of every value kind; the comma in a list element and the
    // leading @ in map and string values test that QSettings' own encoding does not alter them.
    void keysOutsideTheTableAreStoredAndIgnored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Value>("value");
        QTest::newRow("string") << QStringLiteral("futureOption") << Value(QStringLiteral("true"));
        QTest::newRow("integer") << QStringLiteral("windowCount") << Value(qint64(42));
        QTest::newRow("boolean") << QStringLiteral("compactMode") << Value(true);
        QTest::newRow("list") << QStringLiteral("recentFolders")
                              << Value(ValueList{QStringLiteral("/a"), QStringLiteral("/b, c")});
        QTest::newRow("map") << QStringLiteral("lastCrop")
                             << Value(ValueMap{{QStringLiteral("x"), 1.5}, {QStringLiteral("label"), QStringLiteral("@1")}});
        QTest::newRow("string starting with @") << QStringLiteral("note") << Value(QStringLiteral("@Variant(x)"));
    }
    void keysOutsideTheTableAreStoredAndIgnored()
    {
        QFETCH(QString, key);
        QFETCH(Value, value);
        // One log line per ignored key is expected.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("[SETTINGS] Ignoring setting change for key: ") + key));
        hostTest::await(SettingsService::setSetting(key, value));
        const Value stored = hostTest::await(SettingsService::getSetting(key));
        // On a mismatch the stored value is printed.
        QVERIFY2(engine::sameValue(stored, value), qPrintable(engine::describe(stored)));
        QVERIFY(_window->statusMenu()->hasStatusItem());
    }

    void readingAStringSettingOfAnotherKindRaises()
    {
        // A boolean stored under a path key makes getString throw; the key is cleared afterwards.
        hostTest::await(SettingsService::setSetting(QStringLiteral("ytDlpPath"), true));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, hostTest::await(SettingsService::getString(QStringLiteral("ytDlpPath"))));
        hostTest::await(SettingsService::setSetting(QStringLiteral("ytDlpPath"), Value()));
    }

    void changesFromTheSettingsWindowReachTheStream()
    {
        QSignalSpy changes(&SettingsService::settingsStream(), &SettingsStream::settingChanged);
        // These stand for changes made in the settings window: each is stored at once and
        // announced on a later turn.
        SettingsBridge::notifySettingChanged(QStringLiteral("sevenZipPath"), QStringLiteral("/usr/bin/7zz"));
        SettingsBridge::notifySettingChanged(QStringLiteral("launchAtLogin"), true);
        // Stored at once, announced on a later turn.
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("sevenZipPath")), Value(QStringLiteral("/usr/bin/7zz")));
        // Both announcements arrive in the order they were made.
        QTRY_COMPARE(changes.count(), 2);
        const QList<Change> received = changesIn(changes);
        QCOMPARE(received[0].key, QStringLiteral("sevenZipPath"));
        QCOMPARE(received[0].value, Value(QStringLiteral("/usr/bin/7zz")));
        QCOMPARE(received[1].key, QStringLiteral("launchAtLogin"));
        QCOMPARE(received[1].value, Value(true));
        QCOMPARE(hostTest::await(SettingsService::getString(QStringLiteral("sevenZipPath"))), QStringLiteral("/usr/bin/7zz"));
    }

    void windowChangeOfTheMenuBarIconReactsThenAnnounces()
    {
        QSignalSpy changes(&SettingsService::settingsStream(), &SettingsStream::settingChanged);
        // The host removes the item before announcing; the item is restored for later tests.
        SettingsBridge::notifySettingChanged(QStringLiteral("showMenuBarIcon"), false);
        QVERIFY(!_window->statusMenu()->hasStatusItem());
        QTRY_COMPARE(changes.count(), 1);
        SettingsBridge::notifySettingChanged(QStringLiteral("showMenuBarIcon"), true);
        QVERIFY(_window->statusMenu()->hasStatusItem());
        QTRY_COMPARE(changes.count(), 2);
    }

    void eventNamesAreTrimmed_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("plain") << QStringLiteral("settingChanged");
        QTest::newRow("spaces") << QStringLiteral(" settingChanged ");
        QTest::newRow("tab and newline") << QStringLiteral("\tsettingChanged\n");
    }
    void eventNamesAreTrimmed()
    {
        QFETCH(QString, method);
        QSignalSpy changes(&SettingsService::settingsStream(), &SettingsStream::settingChanged);
        std::optional<engine::MethodResult> reply;
        const ValueMap change{{QStringLiteral("key"), QStringLiteral("theme")}, {QStringLiteral("value"), QStringLiteral("Dark")}};
        // Sent from the host's end of the channel to the app library's handler; each padded name
        // still counts as settingChanged and is answered with a successful null.
        _window->settingsChannel()->invokeMethod(method, change, [&](const engine::MethodResult &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->isSuccess());
        QVERIFY(engine::isNull(reply->value()));
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changesIn(changes).first().key, QStringLiteral("theme"));
        QCOMPARE(changesIn(changes).first().value, Value(QStringLiteral("Dark")));
    }

    void otherEventsAreAnsweredNull()
    {
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] Unknown method call: refreshEverything");
        std::optional<engine::MethodResult> reply;
        // An unknown method is logged at debug level and answered with a successful null, not an
        // error.
        _window->settingsChannel()->invokeMethod(QStringLiteral("refreshEverything"), Value(),
                                                 [&](const engine::MethodResult &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->isSuccess());
        QVERIFY(engine::isNull(reply->value()));
    }

    void malformedSettingChangedAddsNothing_data()
    {
        QTest::addColumn<Value>("argument");
        // Not a map, a non-string key, or no key at all: each is answered with an error, and
        // nothing is emitted.
        QTest::newRow("not a map") << Value(QStringLiteral("theme"));
        QTest::newRow("key not a string") << Value(ValueMap{{QStringLiteral("key"), qint64(3)}, {QStringLiteral("value"), true}});
        QTest::newRow("no key") << Value(ValueMap{{QStringLiteral("value"), true}});
    }
    void malformedSettingChangedAddsNothing()
    {
        QFETCH(Value, argument);
        QSignalSpy changes(&SettingsService::settingsStream(), &SettingsStream::settingChanged);
        std::optional<engine::MethodResult> reply;
        _window->settingsChannel()->invokeMethod(QStringLiteral("settingChanged"), argument,
                                                 [&](const engine::MethodResult &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->isError());
        // Gives a late emission time to be counted.
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
    }

    void openInstallOfAToolWithoutAGuideOpensNothing()
    {
        // ffprobe comes with FFmpeg and has no guide of its own; nothing is opened and the event completes.
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] openInstall called for tool: ffprobe");
        // Both log lines are required; the reply is still a successful null.
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] openInstall completed for tool: ffprobe");
        std::optional<engine::MethodResult> reply;
        _window->settingsChannel()->invokeMethod(QStringLiteral("openInstall"), QStringLiteral("ffprobe"),
                                                 [&](const engine::MethodResult &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->isSuccess());
        QVERIFY(engine::isNull(reply->value()));
    }

    void openInstallWithoutAToolNameIsCaught()
    {
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[SETTINGS\\] Failed to handle openInstall: .*")));
        std::optional<engine::MethodResult> reply;
        // A number instead of a tool name: the failure is caught and logged, and the caller still
        // gets a successful null.
        _window->settingsChannel()->invokeMethod(QStringLiteral("openInstall"), qint64(7),
                                                 [&](const engine::MethodResult &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QVERIFY(reply->isSuccess());
        QVERIFY(engine::isNull(reply->value()));
    }

    void hostChecksItsArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Value>("argument");
        QTest::addColumn<QString>("message");
        const QString badSet = QStringLiteral("Invalid arguments for setSetting");
        // Each row must be rejected with code INVALID_ARGUMENT and exactly this message.
        QTest::newRow("getSetting of a number") << QStringLiteral("getSetting") << Value(qint64(5))
                                                << QStringLiteral("Key must be a string");
        QTest::newRow("getSetting of nothing") << QStringLiteral("getSetting") << Value() << QStringLiteral("Key must be a string");
        QTest::newRow("setSetting of a string") << QStringLiteral("setSetting") << Value(QStringLiteral("ffmpegPath")) << badSet;
        QTest::newRow("setSetting without a value")
            << QStringLiteral("setSetting") << Value(ValueMap{{QStringLiteral("key"), QStringLiteral("ffmpegPath")}}) << badSet;
        QTest::newRow("setSetting with an empty key")
            << QStringLiteral("setSetting")
            << Value(ValueMap{{QStringLiteral("key"), QString()}, {QStringLiteral("value"), QStringLiteral("/x")}}) << badSet;
        QTest::newRow("setSetting with a number key")
            << QStringLiteral("setSetting")
            << Value(ValueMap{{QStringLiteral("key"), qint64(1)}, {QStringLiteral("value"), QStringLiteral("/x")}}) << badSet;
    }
    void hostChecksItsArguments()
    {
        QFETCH(QString, method);
        QFETCH(Value, argument);
        QFETCH(QString, message);
        try {
            // A coroutine lambda invoked at once sends the request through the raw channel, since
            // SettingsService never sends these shapes; the host's refusal arrives as a
            // PlatformException.
            hostTest::await([](QString m, Value a) -> QCoro::Task<Value> {
                co_return co_await callMethod(rawSettingsChannel(), m, a);
            }(method, argument));
            QFAIL("the host accepted a malformed request");
        } catch (const PlatformException &error) {
            QCOMPARE(error.code, QStringLiteral("INVALID_ARGUMENT"));
            QCOMPARE(error.message, message);
        }
        // None of the refused setSetting rows wrote "/x"; ffmpegPath may still hold its value from
        // an earlier test.
        QVERIFY(!nativeStore().contains(QStringLiteral("ffmpegPath")) ||
                nativeStore().value(QStringLiteral("ffmpegPath")) != QVariant(QStringLiteral("/x")));
    }

    void anInvalidStoreFileIsLoggedKeptAsideAndReplacedByTheNextWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The store reads other damage (a line that is no setting, bytes of another file) as settings of odd names.
        QTest::newRow("cut short in a section name") << QByteArray("ffmpegPath=/opt/ffmpeg\n[Gen");
        QTest::newRow("a section name left open") << QByteArray("ffmpegPath=/opt/ffmpeg\n[Tools\nother=1\n");
    }
    void anInvalidStoreFileIsLoggedKeptAsideAndReplacedByTheNextWrite()
    {
        QFETCH(QByteArray, content);
        const QString file = nativeStore().fileName();
        const QString copy = file + QStringLiteral(".invalid");
        // A leftover copy from an earlier row is removed so the comparison below sees only this
        // row's copy.
        QFile::remove(copy);
        {
            QFile store(file);
            QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
            store.write(content);
        }
        // Records log lines while it lives, so the message can be searched afterwards.
        testSupport::LogCapture log;
        // checkStore reports the damaged file as invalid, logs it and copies it to the .invalid
        // file.
        QVERIFY(!SettingsBridge::checkStore());
        QVERIFY2(log.contains(QStringLiteral("[SETTINGS] The settings file %1 is not valid").arg(file)),
                 qPrintable(log.lines().join(u'\n')));
        // Nothing of it is lost: the copy is the file as it was, and what could be read is still read.
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // The key written before the damage is still served.
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("ffmpegPath")), Value(QStringLiteral("/opt/ffmpeg")));

        // One write replaces the damaged file with a valid one that holds both the new key and the
        // one that could be read.
        SettingsBridge::setSetting(QStringLiteral("gifskiPath"), QStringLiteral("/opt/gifski"));
        QVERIFY(SettingsBridge::checkStore());
        QCOMPARE(nativeStore().status(), QSettings::NoError);
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("gifskiPath")), Value(QStringLiteral("/opt/gifski")));
        QCOMPARE(SettingsBridge::getSetting(QStringLiteral("ffmpegPath")), Value(QStringLiteral("/opt/ffmpeg")));
        // The store file is removed so that each row starts from its own content.
        QVERIFY(QFile::remove(file));
        QFile::remove(copy);
    }

private:
    // Owns the running program for the whole test run; `_window` is a non-owning pointer into it.
    std::unique_ptr<AppDelegate> _program;
    MainPanelWindow *_window = nullptr;
};

QTEST_MAIN(TestSettingsChannel)
#include "test_settings_channel.moc"
