/*
 * Drives ErrorHandler against a recording host that answers the "showNativeAlert" request, and
 * checks what each answer leaves behind: an emptied message list, the value of retryTrigger(), and
 * any https address handed to the desktop services. Messages are fed by assigning the shared
 * errorMessages() value; the test then waits for the host to see the alert request and for
 * isShowingAlert() to fall back to false. errorMessages(), retryTrigger(), the host's answers and
 * the captured addresses are all reached without an instance, so init() clears them before every
 * case. The https handler installed in initTestCase stays until cleanupTestCase removes it.
 */
#include "library/app/error_handler.h"
#include "library/utils/app_context.h"
#include "tests/support/test_host.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using namespace engine;

// The error presenter inside panels on the offscreen platform, against a recording host that answers the alert.
class TestErrorHandler : public QObject
{
    Q_OBJECT

    testSupport::TestHost _host;
    // Addresses the app asked to open, in order; rows that expect no address compare its size with
    // zero.
    QList<QUrl> _opened;

    static QString alertMethod() { return QStringLiteral("showNativeAlert"); }

public Q_SLOTS:
    // Stands in for the browser: Qt hands every https address the app opens to this slot.
    void openUrl(const QUrl &url) { _opened.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        // Routes the app's channel calls to the recording host, so the alert request becomes
        // something the test can answer and count.
        appContext::set(_host.appEndpoint(), nullptr);
        // The slot is looked up by name, so renaming openUrl silently disables the capture.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init()
    {
        _host.resetAnswers();
        _host.clearRequests();
        _opened.clear();
        retryTrigger() = std::nullopt;
    }

    void theUsersChoice_data()
    {
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("retried");
        QTest::addColumn<QString>("opened");
        const QStringList oneFailure{QStringLiteral("Failed to minify /v/a.png: Exception: broken")};
        const QStringList missingFfmpeg{QStringLiteral("Failed to minify /v/a.mp4: Exception: ffprobe not found in PATH")};
        QTest::newRow("retry all") << oneFailure << true << "Retry All" << "minify" << "";
        QTest::newRow("retry") << oneFailure << true << "Retry" << "minify" << "";
        QTest::newRow("cancel") << oneFailure << true << "Cancel" << "" << "";
        QTest::newRow("alert failed") << oneFailure << false << "" << "" << "";
        QTest::newRow("install the missing tool")
            << missingFfmpeg << true << "Install FFmpeg" << "" << "https://ffmpeg.org/download.html#build-linux";
        QTest::newRow("install without a missing tool") << oneFailure << true << "Install FFmpeg" << "" << "";
    }
    void theUsersChoice()
    {
        QFETCH(QStringList, errors);
        QFETCH(bool, answered);
        QFETCH(QString, pressed);
        QFETCH(QString, retried);
        QFETCH(QString, opened);
        // A reply with the pressed button's title stands for a user choice; an error reply stands
        // for an alert that could not be shown, which must neither retry nor open anything.
        _host.answer(alertMethod(), answered ? MethodResult::success(pressed)
                                             : MethodResult::error(QStringLiteral("INVALID_ARGUMENTS"),
                                                                   QStringLiteral("Invalid arguments")));
        QWidget panel;
        // The panel owns the handler, so it is destroyed with the panel when the row ends.
        new ErrorHandler(errorMessages(), QStringLiteral("minify"), &panel);

        errorMessages() = errors;
        QVERIFY(_host.waitForRequests(alertMethod()));
        QTRY_VERIFY(errorMessages().value().isEmpty());
        QTRY_VERIFY(!isShowingAlert());
        // value_or turns "nothing retried" into an empty string so one column covers both
        // outcomes.
        QCOMPARE(retryTrigger().value().value_or(QString()), retried);
        // Polled because the address may be opened after the alert's reply is handled.
        QTRY_COMPARE(_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(_opened.first(), QUrl(opened));
    }

    void oneAlertAtATimeAndLateMessagesAreDropped()
    {
        // Replies are held, so the first alert stays open while the second message arrives.
        _host.holdReplies(alertMethod());
        QWidget panels;
        new ErrorHandler(errorMessages(), QStringLiteral("minify"), &panels);
        // Two handlers watch the same message list; only one alert may appear for both.
        new ErrorHandler(errorMessages(), QStringLiteral("archive"), &panels);

        errorMessages() = QStringList{QStringLiteral("Exception: first")};
        QVERIFY(_host.waitForRequests(alertMethod()));
        QVERIFY(isShowingAlert());
        addErrorMessage(QStringLiteral("Exception: second"));
        QTest::qWait(50);
        // The message added during the open alert produced no second request.
        QCOMPARE(_host.pendingCount(alertMethod()), 1);

        _host.takePending(alertMethod()).first()(MethodResult::success(QStringLiteral("Cancel")));
        QTRY_VERIFY(!isShowingAlert());
        // The message added while the alert was up is cleared with the first, and no later alert
        // shows it.
        QVERIFY(errorMessages().value().isEmpty());
        QTest::qWait(50);
        QCOMPARE(_host.requestsFor(alertMethod()).size(), 1);
        QCOMPARE(retryTrigger().value(), std::nullopt);
    }

    void aHiddenPanelWaitsUntilItIsShown()
    {
        _host.answer(alertMethod(), MethodResult::success(QStringLiteral("Cancel")));
        QWidget window;
        auto *panel = new QWidget(&window);
        new ErrorHandler(errorMessages(), QStringLiteral("archive"), panel);
        // Hidden before any message arrives, so the request must wait for the panel to become
        // visible.
        panel->hide();

        errorMessages() = QStringList{QStringLiteral("Exception: waiting")};
        QTest::qWait(50);
        QVERIFY(_host.requestsFor(alertMethod()).isEmpty());

        // The child only becomes visible once its window is shown as well.
        window.show();
        panel->show();
        QVERIFY(_host.waitForRequests(alertMethod()));
        QTRY_VERIFY(errorMessages().value().isEmpty());
    }
};

QTEST_MAIN(TestErrorHandler)
#include "test_error_handler.moc"
