#include "library/app/about_app/about_app.h"
#include "library/app/about_app/close_button.h"
#include "library/app/about_app/licence_row.h"
#include "library/app/about_app/licence_sheet.h"
#include "library/app/about_app/oss_licenses.h"
#include "library/app/about_app/text_link.h"
#include "library/app/about_app/update_button.h"
#include "library/app/main_app.h"
#include "library/app/main_drop_app.h"
#include "library/elements/glass_button.h"
#include "library/services/updater/updater.h"
#include "library/services/updater_listener.h"
#include "tests/library/about/about_fixture.h"
#include "tests/library/updater/feed_server.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// The About screen in the app library's own screen tree, with a stand-in for the host and a real local feed.
class TestAboutApp : public QObject
{
    Q_OBJECT

    FakeHostForTests *_host = nullptr;
    MainApp *_app = nullptr;
    QList<QUrl> _opened;

    // Null whenever the About screen is not shown, as the close and shake tests rely on.
    AboutApp *about() const { return _app->mainDropApp()->aboutApp(); }

    // Setting the isAboutApp flag is what switches the drop app to the About screen. The short
    // wait runs only when a screen exists, letting it lay out before a test clicks into it.
    AboutApp *openAbout()
    {
        isAboutApp() = true;
        AboutApp *screen = about();
        if (screen)
            QTest::qWait(50);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _host = new FakeHostForTests;
        _app = startScreensAtAboutSize(*_host, QStringLiteral("3.2.1"));
        QVERIFY(QTest::qWaitForWindowExposed(&_host->surface));
        configureUpdater();
        // Any check started by configureUpdater must end first, so later tests begin idle. The 1.5
        // s timeout keeps failing checks short, and the empty presenter keeps outcomes from
        // showing anything through it.
        QVERIFY(QTest::qWaitFor([] { return !updater().isChecking(); }, 15000));
        updater().setTimeout(1500ms);
        updater().setPresenter([](const Updater::Outcome &, const QString &) {});
        // The opener records each address and reports success, so clicking a link never launches
        // anything.
        AboutApp::setUrlOpener([this](const QUrl &url) {
            _opened.append(url);
            return true;
        });
    }

    void init()
    {
        resetShelfState(AppMode::pin);
        updateAvailable() = false;
        isCheckingForUpdate() = false;
        _opened.clear();
        // Emptying the shelf hides the panel; let that finish first.
        settle(400);
        // Calls are cleared after settling, so the hide calls from the reset are not counted by
        // the tests.
        _host->clearCalls();
    }

    void showsTheHostsVersionAndReplacesTheDropScreen()
    {
        AboutApp *screen = openAbout();
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QVERIFY(!_app->mainDropApp()->dropScreen()->isVisible());
        QTRY_COMPARE(screen->versionLabel()->text(), QStringLiteral("Version 3.2.1"));
        QCOMPARE(screen->version(), QStringLiteral("3.2.1"));
        // Opening the screen asks the host for its version exactly once.
        QCOMPARE(_host->dropCallsNamed(QStringLiteral("getAppVersion")).size(), 1);
    }

    void versionStaysEmptyWhenTheHostFails()
    {
        // With the host failing, the label keeps its prefix and shows an empty version. The
        // succeeding handler is put back at the end because later tests share the host.
        _host->dropHandlers.insert(QStringLiteral("getAppVersion"), [](const engine::Value &) {
            return engine::MethodResult::error(QStringLiteral("FAILED"), QStringLiteral("no version"));
        });
        AboutApp *screen = openAbout();
        QVERIFY(QTest::qWaitFor([this] { return !_host->dropCallsNamed(QStringLiteral("getAppVersion")).isEmpty(); }));
        // Gives the failed reply time to be processed before the label is read.
        QTest::qWait(100);
        QCOMPARE(screen->versionLabel()->text(), QStringLiteral("Version "));
        _host->dropHandlers.insert(QStringLiteral("getAppVersion"), [](const engine::Value &) {
            return engine::MethodResult::success(QStringLiteral("3.2.1"));
        });
    }

    // The button against a real feed: "Checking..." while the feed holds its answer, then what it offered.
    void updateButtonFollowsAUserAskedCheck_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("after");
        // Whether any offered version counts as newer than the running one decides the label shown
        // afterwards.
        QTest::newRow("newer offered") << QStringList{"0.1.0", "99.0"} << "Update Available";
        QTest::newRow("nothing newer") << QStringList{"0.0.9"} << "Check for Updates →";
    }
    void updateButtonFollowsAUserAskedCheck()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, after);
        FeedServer server;
        // Hold mode keeps the feed's answer back until release(), so the checking state can be
        // observed in between.
        server.setMode(FeedServer::Mode::hold);
        server.setBody(FeedServer::feed(offered));
        updater().setFeedUrl(server.url());
        AboutApp *screen = openAbout();
        UpdateButton *button = screen->updateButton();
        QCOMPARE(button->title(), QStringLiteral("Check for Updates →"));
        QVERIFY(button->button());
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QTRY_COMPARE(server.requestCount(), 1);
        QCOMPARE(button->look(), UpdateButton::Look::checking);
        QCOMPARE(button->title(), QStringLiteral("Checking..."));
        // While checking, the clickable button is gone and a plain label shows the title.
        QVERIFY(!button->button()); // inactive while checking
        QVERIFY(button->findChild<QLabel *>()->text() == QStringLiteral("Checking..."));
        server.release();
        QTRY_COMPARE(button->title(), after);
        QVERIFY(button->button());
        QCOMPARE(button->button()->title(), after);
    }

    void aFailedStartShowsAnErrorAlert()
    {
        updater().setFeedUrl(QUrl(QStringLiteral("http://example.com/appcast.xml")));
        AboutApp *screen = openAbout();
        QTest::mouseClick(screen->updateButton()->button(), Qt::LeftButton);
        QMessageBox *alert = nullptr;
        // The alert is found by its object name on the screen's window.
        QTRY_VERIFY((alert = screen->window()->findChild<QMessageBox *>(QStringLiteral("updateCheckError"))));
        QCOMPARE(alert->text(), QStringLiteral("Error"));
        QVERIFY(alert->informativeText().startsWith(QStringLiteral("Failed to check for updates: ")));
        QCOMPARE(alert->buttons().size(), 1);
        // The `&` is removed because a button's text may carry a mnemonic marker.
        QCOMPARE(alert->buttons()[0]->text().remove(u'&'), QStringLiteral("OK"));
        alert->buttons()[0]->click();
        QTRY_VERIFY(!screen->window()->findChild<QMessageBox *>(QStringLiteral("updateCheckError")));
    }

    void closeReturnsToTheShelfAndHides()
    {
        // Starting in minify mode: closing switches to panel mode, collapses the frame to 66×48
        // (arguments 2 and 3 of the last setFrame), and then hides it.
        appMode() = AppMode::minify;
        AboutApp *screen = openAbout();
        QTest::mouseClick(screen->closeButton(), Qt::LeftButton);
        QVERIFY(!isAboutApp());
        QTRY_VERIFY(!_host->dropCallsNamed(QStringLiteral("setVisible")).isEmpty());
        QCOMPARE(appMode().value(), AppMode::panel);
        QVERIFY(!about());
        QVERIFY(_app->mainDropApp()->dropScreen()->isVisible());
        // Collapsed to the sidebar's width, then hidden.
        const engine::ValueList frame = _host->dropCallsNamed(QStringLiteral("setFrame")).last().arguments.toList();
        QCOMPARE(frame[2].toDouble(), 66.0);
        QCOMPARE(frame[3].toDouble(), 48.0);
        QCOMPARE(_host->dropCallsNamed(QStringLiteral("setVisible")).last().arguments.toBool(), false);
    }

    void aShakeLeavesTheAboutScreen()
    {
        openAbout();
        // A shake takes the app straight back to the drop screen. onDragConclude then ends the
        // drag state the shake left.
        _app->mainDropApp()->shakeDetected(QPointF(400, 300));
        QVERIFY(!isAboutApp());
        QVERIFY(!about());
        QVERIFY(_app->mainDropApp()->dropScreen()->isVisible());
        _app->mainDropApp()->onDragConclude();
    }

    void linksOpenTheirAddressesAndCopyThem()
    {
        AboutApp *screen = openAbout();
        const QList<TextLink *> links = screen->links();
        QCOMPARE(links.size(), 3);
        QCOMPARE(links[0]->text(), QStringLiteral("Twitter/X"));
        QCOMPARE(links[1]->text(), QStringLiteral("Website"));
        QCOMPARE(links[2]->text(), QStringLiteral("GitHub"));
        QTest::mouseClick(links[2], Qt::LeftButton);
        // A plain click hands the link's address to the opener.
        QCOMPARE(_opened, QList<QUrl>{links[2]->address()});

        // A secondary click offers one entry, which copies the address, not the label.
        QGuiApplication::clipboard()->clear();
        // The timer is armed before the event is sent, so it can act on the popup while the event
        // is handled. The clipboard check runs once sendEvent has returned.
        QTimer::singleShot(100, this, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy Link to Clipboard"));
            menu->actions()[0]->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), links[1]->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(links[1], &event);
        QCOMPARE(QGuiApplication::clipboard()->text(), links[1]->address().toString());
        // Ensures that the address differs from the label, so the clipboard comparison is
        // meaningful.
        QVERIFY(links[1]->address().toString() != QStringLiteral("Website"));
    }

    void anAddressThatCannotBeOpenedIsLogged()
    {
        testSupport::LogCapture log;
        AboutApp *screen = openAbout();
        // A file address is not passed to the opener. The screen logs "Could not launch" followed
        // by the address instead.
        screen->launchUrl(QUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY(_opened.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Could not launch file:///etc/passwd")));
    }

    void licenceRowsOpenTheirSheet()
    {
        AboutApp *screen = openAbout();
        const QList<LicenceRow *> rows = screen->licenceRows();
        // One row per ossLicenses entry, in the same order and at a fixed height. Requiring more
        // than five rows keeps the check from passing on a near-empty list.
        QCOMPARE(rows.size(), ossLicenses().size());
        QVERIFY(rows.size() > 5);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->package().name, ossLicenses()[i].name);
            QCOMPARE(rows[i]->height(), LicenceRow::rowHeight);
        }
        LicenceRow *row = rows[1];
        QTest::mouseClick(row, Qt::LeftButton);
        LicenceSheet *sheet = screen->sheet();
        QVERIFY(sheet);
        const QString text = sheet->text()->toPlainText();
        // The sheet text is the name, the description, "License:", and then the licence. The
        // offset 9 is the length of "License:\n", and the text view's line separators become
        // newlines before the licence text is compared.
        QVERIFY(text.startsWith(row->package().name + u'\n' + row->package().description + u'\n' +
                                QStringLiteral("License:\n")));
        // The whole licence, line for line.
        QCOMPARE(text.mid(text.indexOf(QStringLiteral("License:\n")) + 9).replace(QChar::LineSeparator, u'\n'),
                 row->package().license.trimmed());
        QTRY_COMPARE(sheet->panel()->geometry(), sheet->panelRect());
        // The panel is inset 12 px on the left, right and bottom, and 36 px at the top.
        QCOMPARE(sheet->panelRect(), screen->rect().adjusted(12, 36, -12, -12));
        // Escape closes it and gives the focus back to the row.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!screen->sheet());
        // Closing with Escape hands the focus back to the row that opened the sheet.
        QCOMPARE(screen->window()->focusWidget(), row);
        // The cross closes it too.
        QTest::mouseClick(row, Qt::LeftButton);
        QTest::mouseClick(screen->sheet()->closeButton(), Qt::LeftButton);
        QVERIFY(!screen->sheet());
    }

    // Every control is named and reached with Tab, in order from the close button down to the licences.
    void controlsAreNamedAndReachableByKeyboard()
    {
        AboutApp *screen = openAbout();
        // The window is activated so that focus changes are real. The loop then follows the focus
        // chain eight steps, skipping widgets that take no focus or are hidden, as Tab would.
        _host->surface.activateWindow();
        screen->closeButton()->setFocus();
        QList<QWidget *> reached{screen->closeButton()};
        for (int i = 0; i < 8; ++i) {
            QWidget *next = reached.last()->nextInFocusChain();
            while (next && (next->focusPolicy() == Qt::NoFocus || !next->isVisible()))
                next = next->nextInFocusChain();
            reached.append(next);
        }
        const QList<QWidget *> expected{screen->closeButton(),   screen->updateButton()->button(),
                                        screen->links()[0],      screen->links()[1],
                                        screen->links()[2],      screen->logsButton(),
                                        screen->licenceRows()[0], screen->licenceRows()[1]};
        QCOMPARE(reached.mid(0, expected.size()), expected);
        for (QWidget *control : expected) {
            // Every control needs both an accessible name and a description. The failure message
            // names the class, or the control's name.
            QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
            QVERIFY2(!control->accessibleDescription().isEmpty(), qPrintable(control->accessibleName()));
        }
        // A link is a link to assistive technology, named by its label, and pressing it opens the address.
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(screen->links()[1]);
        QVERIFY(link);
        // Role, name and value must match the link's label and address, and the press action must
        // reach the opener.
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QStringLiteral("Website"));
        QCOMPARE(link->text(QAccessible::Value), screen->links()[1]->address().toString());
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(_opened, QList<QUrl>{screen->links()[1]->address()});
        _opened.clear();
        // Enter presses a glass button and a link alike.
        screen->links()[0]->setFocus();
        QTest::keyClick(screen->links()[0], Qt::Key_Return);
        // QTRY because Return may open the address only after the event has been handled.
        QTRY_COMPARE(_opened, QList<QUrl>{screen->links()[0]->address()});
    }
};

QTEST_MAIN(TestAboutApp)
#include "test_about_app.moc"
