// The install prompt of the processing panels asks the host for the settings window; when the host cannot open
// it, the prompt's own dialog offers the way there instead of nothing happening.
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/services/settings_service.h"
#include "library/utils/app_context.h"
#include "tests/support/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>

class TestInstallPromptFallback : public QObject
{
    Q_OBJECT

private:
    engine::Messenger _messenger;

    static QMessageBox *shownDialog() { return testSupport::shownMessageBox(); }

private Q_SLOTS:
    void initTestCase() { appContext::set(_messenger.appEndpoint(), nullptr); }

    void promptOpensTheWindowOrFallsBackToItsDialog_data()
    {
        QTest::addColumn<bool>("hostOpensSettings");
        QTest::newRow("the host opens the window") << true;
        QTest::newRow("no settings window on the host") << false;
    }
    void promptOpensTheWindowOrFallsBackToItsDialog()
    {
        QFETCH(bool, hostOpensSettings);
        int requests = 0;
        // The real host's answer to "showSettings" is null once its window is up; without the host's handler
        // the request is not implemented.
        std::unique_ptr<engine::MethodChannel> host;
        if (hostOpensSettings) {
            host = std::make_unique<engine::MethodChannel>(QString::fromLatin1(SettingsService::channelName),
                                                           _messenger.hostEndpoint());
            host->setMethodCallHandler([&requests](const engine::MethodCall &call, const engine::MethodChannel::ResultCallback &reply) {
                if (call.method == u"showSettings")
                    ++requests;
                reply(engine::MethodResult::success());
            });
        }

        // Nothing has been checked yet, so gifski counts as missing and the prompt shows.
        CliAwareButton button({QStringLiteral("gifski")}, [] {}, QStringLiteral("Convert"));
        button.show();
        QVERIFY(button.showsInstallPrompt());
        QTest::mouseClick(button.button(), Qt::LeftButton);

        if (hostOpensSettings) {
            QTRY_COMPARE(requests, 1);
            QTest::qWait(100);
            QVERIFY(!shownDialog());
            return;
        }
        QTRY_VERIFY(shownDialog());
        QMessageBox *dialog = shownDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Install Gifski"));
        QCOMPARE(dialog->text(), QStringLiteral("This feature requires Gifski to be installed. You can install it "
                                                "through the Settings window or visit the official website."));
        for (QAbstractButton *choice : dialog->buttons()) {
            if (choice->text() == u"Cancel")
                choice->click();
        }
        QTRY_VERIFY(!shownDialog());
    }
};

QTEST_MAIN(TestInstallPromptFallback)
#include "test_install_prompt_fallback.moc"
