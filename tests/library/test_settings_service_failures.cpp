// SettingsService when the host answers with errors or not at all. The real host answers every well-formed
// request, so a small host that fails on purpose stands in for it here; the round trips with the real host are
// in the host's tests.
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "library/services/settings_service.h"
#include "library/utils/app_context.h"
#include "library/utils/platform_exception.h"
#include "tests/support/await_task.h"

#include <QTest>

using testAwait::await;

namespace {

// Answers every settings request with the error "STORE_ERROR", "the store is locked".
class ErroringSettingsHostForTests
{
public:
    // Registers a handler on the settings channel through the messenger's host endpoint, so every
    // request the service sends from the app side arrives here and gets the same STORE_ERROR
    // reply.
    explicit ErroringSettingsHostForTests(engine::Messenger &messenger)
        : _channel(QString::fromLatin1(SettingsService::channelName), messenger.hostEndpoint())
    {
        _channel.setMethodCallHandler([this](const engine::MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
            // The name is recorded before replying, so the tests can check which requests reached
            // the host even though each one fails.
            methods << call.method;
            reply(engine::MethodResult::error(QStringLiteral("STORE_ERROR"), QStringLiteral("the store is locked")));
        });
    }

    // With the handler cleared, requests on the channel get no answer; aHostWithoutHandlerIsRaised
    // expects the service to report this as MissingPluginException.
    void stopAnswering() { _channel.setMethodCallHandler({}); }

    // Method names in arrival order, with repeats kept: two lookups give two getSetting entries.
    QStringList methods;

private:
    engine::MethodChannel _channel;
};

} // namespace

class TestSettingsServiceFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives the service the shared messenger's app endpoint, and no widget, so its channels meet
    // whichever test host is attached to _messenger.
    void initTestCase() { appContext::set(_messenger.appEndpoint(), nullptr); }

    // The debug line must be printed, and the second call must complete as well.
    void initializeOnlyOnce()
    {
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] SettingsService.initialize() called");
        SettingsService::initialize();
        SettingsService::initialize();
    }

    // Both typed getters send getSetting; on an error reply each prints the failure and resolves
    // to nullopt instead of throwing.
    void getFailurePrintsAndAnswersNone()
    {
        ErroringSettingsHostForTests host(_messenger);
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] getSetting called for key: ffmpegPath");
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] Failed to get setting ffmpegPath: the store is locked");
        QCOMPARE(await(SettingsService::getString(QStringLiteral("ffmpegPath"))), std::nullopt);
        QCOMPARE(await(SettingsService::getBool(QStringLiteral("showMenuBarIcon"))), std::nullopt);
        QCOMPARE(host.methods, (QStringList{QStringLiteral("getSetting"), QStringLiteral("getSetting")}));
    }

    // A failed write only prints; the returned task still completes, so await returns normally.
    void setFailurePrintsAndCompletes()
    {
        ErroringSettingsHostForTests host(_messenger);
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] setSetting called - key: ffmpegPath, value: /usr/bin/ffmpeg");
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] Failed to set setting ffmpegPath: the store is locked");
        await(SettingsService::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/usr/bin/ffmpeg")));
        QCOMPARE(host.methods, QStringList{QStringLiteral("setSetting")});
    }

    // Opening the settings sends showSettings, and its failure is printed rather than raised.
    void openFailurePrintsAndCompletes()
    {
        ErroringSettingsHostForTests host(_messenger);
        QTest::ignoreMessage(QtDebugMsg, "[SETTINGS] Failed to open settings: the store is locked");
        await(SettingsService::openSettings());
        QCOMPARE(host.methods, QStringList{QStringLiteral("showSettings")});
    }

    // All three operations throw MissingPluginException once the host stops answering.
    void aHostWithoutHandlerIsRaised()
    {
        ErroringSettingsHostForTests host(_messenger);
        host.stopAnswering();
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, await(SettingsService::getString(QStringLiteral("ffmpegPath"))));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 await(SettingsService::setSetting(QStringLiteral("ffmpegPath"), QStringLiteral("/x"))));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, await(SettingsService::openSettings()));
    }

private:
    // One messenger serves every test; each test's host lives on the stack, so its handler is gone
    // when that test ends.
    engine::Messenger _messenger;
};

QTEST_MAIN(TestSettingsServiceFailures)
#include "test_settings_service_failures.moc"
