#include "library/services/updater/appcast.h"
#include "library/services/updater/update_outcome_dialog.h"
#include "library/services/updater/updater.h"
#include "library/services/updater_listener.h"
#include "library/state.h"
#include "tests/library/updater/feed_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Every event the updater reports, as text, in order.
class EventLog : public Updater::Listener
{
public:
    void checkStarted() override { events << QStringLiteral("started"); }
    void updateFound(const std::optional<AppcastItem> &item) override
    {
        events << QStringLiteral("found ") + (item ? item->version : QStringLiteral("-"));
    }
    void noUpdateFound() override { events << QStringLiteral("none"); }
    void checkFailed(const std::optional<QString> &error) override
    {
        events << QStringLiteral("error");
        lastError = error.value_or(QString());
    }

    QStringList events;
    QString lastError;
};

} // namespace

// The updater against a real HTTP server on 127.0.0.1: what it reports for each kind of feed, that every failure
// ends as an error event within its time-out, and how the app's listener publishes it in the state.
class TestUpdater : public QObject
{
    Q_OBJECT

    EventLog _log;
    UpdaterListener _stateListener;
    QList<std::pair<Updater::Outcome, QString>> _shown;

    void check(const QUrl &url, bool userAsked = false)
    {
        _log.events.clear();
        updater().setFeedUrl(url);
        if (userAsked)
            updater().checkForUpdates();
        else
            updater().checkForUpdatesInBackground();
    }
    bool waitForOutcome(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([this] { return _log.events.size() >= 2; }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        updater().addUpdateListener(&_log);
        updater().addUpdateListener(&_stateListener);
        updater().setCurrentVersion(QStringLiteral("1.9"));
        updater().setTimeout(1500ms);
        updater().setPresenter([this](const Updater::Outcome &outcome, const QString &current) {
            _shown.append({outcome, current});
        });
    }
    void init() { _shown.clear(); }

    void feedOutcomes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("errorContains");

        QTest::newRow("newer, numerically") << FeedServer::feed({"1.8", "1.10", "1.9.1"}) << QByteArray("200 OK")
                                            << "found 1.10" << "";
        QTest::newRow("only the running version") << FeedServer::feed({"1.9", "1.9.0"}) << QByteArray("200 OK")
                                                  << "none" << "";
        QTest::newRow("only a pre-release of it") << FeedServer::feed({"1.9-rc.1"}) << QByteArray("200 OK")
                                                  << "none" << "";
        QTest::newRow("empty channel") << FeedServer::feed({}) << QByteArray("200 OK") << "none" << "";
        QTest::newRow("not XML") << QByteArray("<rss><channel><item>") << QByteArray("200 OK") << "error"
                                 << "malformed";
        QTest::newRow("not RSS") << QByteArray("<html><body>Hello</body></html>") << QByteArray("200 OK")
                                 << "error" << "malformed";
        QTest::newRow("server error") << QByteArray("oops") << QByteArray("500 Internal Server Error") << "error"
                                      << "feed";
        QTest::newRow("larger than the bound")
            << QByteArray(int(Updater::maximumFeedSize) + 1024, ' ') << QByteArray("200 OK") << "error" << "larger";
    }
    void feedOutcomes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, status);
        QFETCH(QString, expected);
        QFETCH(QString, errorContains);
        FeedServer server;
        server.setBody(body, status);
        check(server.url());
        QVERIFY(waitForOutcome());
        QCOMPARE(_log.events, (QStringList{QStringLiteral("started"), expected}));
        if (!errorContains.isEmpty())
            QVERIFY2(_log.lastError.contains(errorContains), qPrintable(_log.lastError));
        QVERIFY(!updater().isChecking());
        QVERIFY(_shown.isEmpty()); // a background check shows nothing
    }

    // A feed that never answers and one nobody listens for both end as errors once the time-out has passed.
    void unansweredFeedsEndInAnError_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("never answers") << true;
        QTest::newRow("unreachable") << false;
    }
    void unansweredFeedsEndInAnError()
    {
        QFETCH(bool, listening);
        FeedServer server;
        server.setMode(FeedServer::Mode::silent);
        QUrl url = server.url();
        if (!listening) {
            // A port that was free a moment ago and is closed again.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            url.setPort(probe.serverPort());
        }
        check(url);
        QVERIFY(waitForOutcome());
        QCOMPARE(_log.events, (QStringList{QStringLiteral("started"), QStringLiteral("error")}));
        if (listening) {
            QCOMPARE(server.requestCount(), 1);
            QVERIFY2(_log.lastError.contains(QStringLiteral("in time")), qPrintable(_log.lastError));
        }
    }

    void listenerPublishesInTheState()
    {
        FeedServer server;
        server.setMode(FeedServer::Mode::hold);
        server.setBody(FeedServer::feed({"2.0"}));
        updateError() = QStringLiteral("an old error");
        check(server.url());
        QTRY_COMPARE(server.requestCount(), 1);
        QVERIFY(isCheckingForUpdate());
        QCOMPARE(updateError().value(), std::nullopt);
        server.release();
        QVERIFY(waitForOutcome());
        QVERIFY(!isCheckingForUpdate());
        QVERIFY(updateAvailable());
        QCOMPARE(updateVersion().value(), std::optional<QString>(QStringLiteral("2.0")));

        server.setMode(FeedServer::Mode::answer);
        server.setBody(FeedServer::feed({"1.0"}));
        check(server.url());
        QVERIFY(waitForOutcome());
        QVERIFY(!updateAvailable());

        server.setBody("garbage");
        check(server.url());
        QVERIFY(waitForOutcome());
        QVERIFY(!isCheckingForUpdate());
        QVERIFY(updateError().value().has_value());
        QVERIFY(updateError().value()->contains(QStringLiteral("malformed")));
    }

    // A check the user asked for shows its outcome; one asked for during a background check joins it.
    void userAskedCheckShowsItsOutcome()
    {
        FeedServer server;
        server.setMode(FeedServer::Mode::hold);
        server.setBody(FeedServer::feed({"1.9", "2.1"}));
        check(server.url());
        QTRY_COMPARE(server.requestCount(), 1);
        updater().checkForUpdates();
        server.release();
        QVERIFY(waitForOutcome());
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(_shown.size(), 1);
        QCOMPARE(_shown[0].first.kind, Updater::Outcome::Kind::updateAvailable);
        QCOMPARE(_shown[0].first.item->downloadUrl, QUrl(QStringLiteral("https://example.com/Dropnest-2.1.tar.gz")));
        QCOMPARE(_shown[0].second, QStringLiteral("1.9"));

        // The next background check shows nothing again.
        server.setMode(FeedServer::Mode::answer);
        check(server.url());
        QVERIFY(waitForOutcome());
        QCOMPARE(_shown.size(), 1);
    }

    void feedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://example.com/appcast.xml" << true;
        QTest::newRow("http to this computer") << "http://127.0.0.1:8080/appcast.xml" << true;
        QTest::newRow("http to localhost") << "http://localhost/appcast.xml" << true;
        QTest::newRow("http elsewhere") << "http://example.com/appcast.xml" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no host") << "https:///appcast.xml" << false;
    }
    void feedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(!Updater::feedUrlProblem(QUrl(address)).has_value(), usable);
        if (usable)
            return;
        // A check the user asks for cannot start; a background one reports the problem as an error.
        updater().setFeedUrl(QUrl(address));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, updater().checkForUpdates());
        check(QUrl(address));
        QVERIFY(waitForOutcome());
        QCOMPARE(_log.events, (QStringList{QStringLiteral("started"), QStringLiteral("error")}));
        QVERIFY(_shown.isEmpty());
    }

    void appcastItems()
    {
        const QByteArray feed =
            "<rss version=\"2.0\" xmlns:s=\"https://example.com/ns\"><channel>"
            "<item><title>Attributes</title><link>https://example.com/notes</link>"
            "<enclosure url=\"https://example.com/a.tar.gz\" s:version=\"42\" s:shortVersionString=\"1.4\"/></item>"
            "<item><title>Elements</title><s:version>1.5</s:version>"
            "<enclosure url=\"https://example.com/b.tar.gz\"/></item>"
            "<item><title>No enclosure</title><s:version>9.0</s:version></item>"
            "<item><title>Not a web address</title><enclosure url=\"file:///bin/sh\" s:version=\"9.1\"/></item>"
            "<item><title>No version</title><enclosure url=\"https://example.com/c.tar.gz\"/></item>"
            "</channel></rss>";
        const QList<AppcastItem> items = parseAppcast(feed);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].title, QStringLiteral("Attributes"));
        QCOMPARE(items[0].version, QStringLiteral("42"));
        QCOMPARE(items[0].displayVersion(), QStringLiteral("1.4"));
        QCOMPARE(items[0].infoUrl, QUrl(QStringLiteral("https://example.com/notes")));
        QCOMPARE(items[1].version, QStringLiteral("1.5"));
        QCOMPARE(items[1].displayVersion(), QStringLiteral("1.5"));
        QCOMPARE(newestUpdate(items, QStringLiteral("1.4"))->title, QStringLiteral("Elements"));
        QCOMPARE(newestUpdate(items, QStringLiteral("1.3"))->title, QStringLiteral("Elements"));
        QVERIFY(!newestUpdate(items, QStringLiteral("1.5.0")));
    }

    // The updater's own window for a check the user asked for, one row per outcome.
    void outcomeWindows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("update") << int(Updater::Outcome::Kind::updateAvailable)
                                << "A new version of Dropnest is available."
                                << "Dropnest 2.1 is available; you have 1.9." << QStringList{"Download", "Later"};
        QTest::newRow("up to date") << int(Updater::Outcome::Kind::upToDate) << "You're up to date."
                                    << "Dropnest 1.9 is the newest version available." << QStringList{"OK"};
        QTest::newRow("failed") << int(Updater::Outcome::Kind::failed) << "Dropnest could not check for updates."
                                << "The update feed did not answer in time." << QStringList{"OK"};
    }
    void outcomeWindows()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, details);
        QFETCH(QStringList, buttons);
        Updater::Outcome outcome;
        outcome.kind = Updater::Outcome::Kind(kind);
        outcome.error = QStringLiteral("The update feed did not answer in time.");
        AppcastItem item;
        item.version = QStringLiteral("2.1");
        item.downloadUrl = QUrl(QStringLiteral("https://example.com/Dropnest-2.1.tar.gz"));
        if (outcome.kind == Updater::Outcome::Kind::updateAvailable)
            outcome.item = item;
        showUpdateOutcome(outcome, QStringLiteral("1.9"));
        QMessageBox *box = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == u"updateOutcome" && widget->isVisible())
                box = qobject_cast<QMessageBox *>(widget);
        }
        QVERIFY(box);
        QCOMPARE(box->text(), text);
        QVERIFY2(box->informativeText().startsWith(details), qPrintable(box->informativeText()));
        QStringList titles;
        for (QAbstractButton *button : box->buttons())
            titles << button->text().remove(u'&');
        titles.sort();
        buttons.sort();
        QCOMPARE(titles, buttons);
        // Closing it leaves nothing behind.
        QPointer<QMessageBox> gone(box);
        box->reject();
        QTRY_VERIFY(!gone);
    }

    void scheduleIsDaily()
    {
        configureUpdater();
        QCOMPARE(updater().updateCheckInterval(), std::chrono::seconds(86400));
        // The environment of the tests keeps the feed on this computer.
        QCOMPARE(updater().feedUrl().host(), QStringLiteral("127.0.0.1"));
        QVERIFY(QTest::qWaitFor([] { return !updater().isChecking(); }, 15000));
    }
};

QTEST_MAIN(TestUpdater)
#include "test_updater.moc"
