/*
 * Tests the host's "showNativeAlert" handler on a real X server. A request goes out on the app
 * channel and reaches the host channel on the other endpoint of the same messenger, where
 * registerNativeAlerts has been hooked into the RequestRouter. The handler shows a QMessageBox and
 * replies only once the user picks a button. Each test sends a request through request(), waits
 * for the box, clicks a button or presses Escape, and then checks the reply text. cleanup hides
 * the panel and waits until no box is showing, so every test starts with none on screen.
 */
#include "tests/support/message_boxes.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "host/native_alerts.h"
#include "host/request_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// "showNativeAlert" served by the real host code on a real X server; the request comes over the real channel.
class TestNativeAlerts : public QObject
{
    Q_OBJECT

private:
    engine::Messenger *_messenger = nullptr;
    engine::MethodChannel *_host = nullptr;
    engine::MethodChannel *_app = nullptr;
    RequestRouter *_router = nullptr;
    QWidget *_panel = nullptr;

    // Shared by request() and its reply callback. replied stays false until the reply arrives;
    // result keeps the notImplemented value until then.
    struct Outcome {
        bool replied = false;
        engine::MethodResult result = engine::MethodResult::notImplemented();
    };

    // Returns at once. The reply may come only after a click, so the shared_ptr keeps the outcome
    // alive after this function returns.
    std::shared_ptr<Outcome> request(const engine::Value &arguments)
    {
        auto outcome = std::make_shared<Outcome>();
        _app->invokeMethod(QStringLiteral("showNativeAlert"), arguments, [outcome](const engine::MethodResult &result) {
            outcome->replied = true;
            outcome->result = result;
        });
        return outcome;
    }

    static QMessageBox *shownAlert() { return testSupport::shownMessageBox(); }

    // Returns null when no button has that exact text.
    static QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Both channels use the same name on the two endpoints of one messenger, so calls made on _app
    // reach the router on _host.
    void initTestCase()
    {
        _messenger = new engine::Messenger; // outlives the channels on it
        _host = new engine::MethodChannel(QStringLiteral("local.dropnest.macos/drop"), _messenger->hostEndpoint());
        _app = new engine::MethodChannel(QStringLiteral("local.dropnest.macos/drop"), _messenger->appEndpoint());
        _router = new RequestRouter(_host);
        _panel = new QWidget;
        _panel->setWindowTitle(QStringLiteral("Dropnest"));
        _panel->resize(316, 240);
        registerNativeAlerts(*_router, *_panel);
    }

    // Waiting until no box is shown keeps an alert from one test out of the next.
    void cleanup()
    {
        _panel->hide();
        QTRY_VERIFY(!shownAlert());
    }

    void withoutButtonsItShowsOneOkAndRepliesOk()
    {
        // No "buttons" and no "style" entry are given; the checks below expect one OK button and a
        // warning icon.
        const auto outcome = request(engine::ValueMap{{"title", "Something went wrong"}, {"message", "It broke."}});
        QTRY_VERIFY(shownAlert());
        QMessageBox *box = shownAlert();
        QCOMPARE(testSupport::buttonTitles(box), QStringList{"OK"});
        QCOMPARE(box->text(), QStringLiteral("Something went wrong"));
        QCOMPARE(box->informativeText(), QStringLiteral("It broke."));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(!outcome->replied); // the reply waits for the user
        QTest::mouseClick(buttonTitled(box, "OK"), Qt::LeftButton);
        QTRY_VERIFY(outcome->replied);
        QVERIFY(outcome->result.isSuccess());
        QCOMPARE(outcome->result.value().toString(), QStringLiteral("OK"));
    }

    // The first listed button, Retry All, becomes the default. Clicking the second one replies
    // with its own title.
    void theSecondOfRetryAllAndCancelRepliesCancel()
    {
        const auto outcome = request(engine::ValueMap{{"title", "Multiple issues occurred"},
                                                      {"message", "• one\n• two"},
                                                      {"style", "critical"},
                                                      {"buttons", engine::ValueList{"Retry All", "Cancel"}}});
        QTRY_VERIFY(shownAlert());
        QMessageBox *box = shownAlert();
        QCOMPARE(testSupport::buttonTitles(box).size(), 2);
        QVERIFY(testSupport::buttonTitles(box).contains("Retry All") && testSupport::buttonTitles(box).contains("Cancel"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Retry All"));
        QTest::mouseClick(buttonTitled(box, "Cancel"), Qt::LeftButton);
        QTRY_VERIFY(outcome->replied);
        QCOMPARE(outcome->result.value().toString(), QStringLiteral("Cancel"));
    }

    // With three buttons, Escape still replies "Cancel", the button with that title, which here is
    // listed last.
    void escapePressesCancel()
    {
        const auto outcome = request(engine::ValueMap{{"title", "t"},
                                                      {"message", "m"},
                                                      {"buttons", engine::ValueList{"Install FFmpeg", "Retry All", "Cancel"}}});
        QTRY_VERIFY(shownAlert());
        QTest::keyClick(shownAlert(), Qt::Key_Escape);
        QTRY_VERIFY(outcome->replied);
        QCOMPARE(outcome->result.value().toString(), QStringLiteral("Cancel"));
    }

    // Only "critical" and "informational" change the icon. Any other text, or a value that is not
    // a string, falls back to Warning.
    void styles_data()
    {
        QTest::addColumn<engine::Value>("style");
        QTest::addColumn<int>("icon");
        QTest::newRow("critical") << engine::Value("critical") << int(QMessageBox::Critical);
        QTest::newRow("informational") << engine::Value("informational") << int(QMessageBox::Information);
        QTest::newRow("other text") << engine::Value("loud") << int(QMessageBox::Warning);
        QTest::newRow("not a string") << engine::Value(qint64(3)) << int(QMessageBox::Warning);
    }
    void styles()
    {
        QFETCH(engine::Value, style);
        QFETCH(int, icon);
        const auto outcome = request(engine::ValueMap{{"title", "t"}, {"message", "m"}, {"style", style},
                                                      {"buttons", engine::ValueList{}}});
        QTRY_VERIFY(shownAlert());
        QCOMPARE(int(shownAlert()->icon()), icon);
        QCOMPARE(testSupport::buttonTitles(shownAlert()), QStringList{"OK"}); // an empty list shows the default button
        QTest::mouseClick(shownAlert()->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(outcome->replied);
        QCOMPARE(outcome->result.value().toString(), QStringLiteral("OK"));
    }

    void modalOnThePanelWhenItIsVisible_data()
    {
        QTest::addColumn<bool>("panelVisible");
        QTest::newRow("panel shown") << true;
        QTest::newRow("panel hidden") << false;
    }
    // A visible panel gets a window-modal box parented to it. A hidden panel gets an
    // application-modal box with no parent. In both cases the box becomes the active modal widget.
    void modalOnThePanelWhenItIsVisible()
    {
        QFETCH(bool, panelVisible);
        if (panelVisible) {
            _panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(_panel));
        }
        const auto outcome = request(engine::ValueMap{{"title", "t"}, {"message", "m"}});
        QTRY_VERIFY(shownAlert());
        QMessageBox *box = shownAlert();
        QCOMPARE(box->parentWidget(), panelVisible ? _panel : nullptr);
        QCOMPARE(box->windowModality(), panelVisible ? Qt::WindowModal : Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), box);
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(outcome->replied);
    }

    // Each row lacks a required field or has the wrong type. The reply must be the
    // INVALID_ARGUMENTS error and no box may appear.
    void invalidArguments_data()
    {
        QTest::addColumn<engine::Value>("arguments");
        QTest::newRow("no message") << engine::Value(engine::ValueMap{{"title", "t"}});
        QTest::newRow("title not a string") << engine::Value(engine::ValueMap{{"title", qint64(1)}, {"message", "m"}});
        QTest::newRow("not a map") << engine::Value(engine::ValueList{"t", "m"});
    }
    void invalidArguments()
    {
        QFETCH(engine::Value, arguments);
        const auto outcome = request(arguments);
        QTRY_VERIFY(outcome->replied);
        QVERIFY(outcome->result.isError());
        QCOMPARE(outcome->result.errorCode(), QStringLiteral("INVALID_ARGUMENTS"));
        QCOMPARE(outcome->result.errorMessage(), QStringLiteral("Invalid arguments"));
        // The short wait gives a late box time to appear before checking that there is none.
        QTest::qWait(50);
        QVERIFY(!shownAlert());
    }
};

QTEST_MAIN(TestNativeAlerts)
#include "test_native_alerts.moc"
