// The real program as a screen reader and a keyboard user meet it: every control on the accessibility bus with a
// role, a name and its tooltip as description; presses through the bus; the shelf driven by real key events.
#include "tests/e2e/helpers/pin_by_dragging.h"
#include "tests/support/screen_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Role strings handed to the ScreenReader's find, waitFor and press to pick controls by role.
const QString pushButton = QStringLiteral("push button");
const QString listItem = QStringLiteral("list item");

// Returns true only for a viewable window of exactly 316 by 240. startWithPinned waits for this
// size after a drag before it counts the shelf as shown. A hidden window of that size does not
// match.
bool isPinPanel(const WindowInfo &w)
{
    return w.viewable && w.geometry.size() == QSize(316, 240);
}

// Creates or truncates the file at path, writes content and returns path unchanged, so a call can
// feed a list of paths directly. The file is closed when the QFile leaves scope.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// The shelf's rows by name, with whether each is selected.
QMap<QString, bool> shelfRows(ScreenReader &reader)
{
    // Rows are keyed by name, so two rows with the same name would fold into one entry. QMap keeps
    // its keys sorted, so comparing with an expected map does not depend on the order in which
    // find returns rows.
    QMap<QString, bool> rows;
    for (const AccessibleNode &row : reader.find(listItem))
        rows.insert(row.name, row.has(QStringLiteral("selected")));
    return rows;
}

// Polls until the shelf equals expected or 10 seconds pass. last is overwritten on every poll, so
// after a timeout it holds the rows actually seen, for the failure message.
bool waitForRows(ScreenReader &reader, const QMap<QString, bool> &expected, QMap<QString, bool> *last)
{
    return QTest::qWaitFor([&] { return (*last = shelfRows(reader)) == expected; }, 10000);
}

} // namespace

// Each slot except the table-driven one starts its own program in a local Session. The rows of
// everyControlIsNamedOnTheBus reuse one Session kept in _shared, which init drops as soon as
// another slot runs.
class AccessibilityEndToEndTest : public QObject
{
    Q_OBJECT

    struct Session {
        // Members are destroyed in reverse order of declaration, so x and reader go before bus and
        // app.
        AppUnderTest app;
        AccessibilityBus bus;
        // Both reader and x are made in startWithPinned only after the program has logged its
        // start state, so a Session that was never started holds neither.
        std::unique_ptr<ScreenReader> reader;
        std::unique_ptr<TestXDisplay> x;
    };

    // The program on its own X server and buses, with `files` pinned by a real drag.
    static bool startWithPinned(Session &session, const QStringList &names, QString *error)
    {
        // The bus is started for the app before the app runs. || stops at the first failure, and
        // both error texts are joined because either call may be the one that failed.
        if (!session.bus.startFor(session.app) || !session.app.start()) {
            *error = session.bus.error() + session.app.error();
            return false;
        }
        // Waits up to 20 seconds for the program's start-state log line. On timeout the error is
        // the whole log so far.
        if (!session.app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000)) {
            *error = session.app.lines().join(u'\n');
            return false;
        }
        // The X display name comes from the running app and is passed on as UTF-8 bytes.
        session.reader = std::make_unique<ScreenReader>(session.app);
        session.x = std::make_unique<TestXDisplay>(session.app.display().toUtf8());
        QStringList files;
        // Each name becomes a small text file in the program's home, and the full paths returned
        // are the ones dragged.
        for (const QString &name : names)
            files << writeFile(session.app.home() + u'/' + name, "some text\n");
        // pinByDragging fills in error itself when it fails.
        if (!pinByDragging(session.app, *session.x, files, error))
            return false;
        // A successful drag is not enough: the panel must also reach the isPinPanel size within 10
        // seconds before the session counts as started.
        if (!session.app.waitForPanel(isPinPanel, 10000)) {
            *error = QStringLiteral("the panel did not grow to the shelf");
            return false;
        }
        return true;
    }

    // The table's rows share one program: starting it is the slow part.
    std::unique_ptr<Session> _shared;
    // Keeps the start failure so that every row after the first reports it instead of starting the
    // program again.
    QString _sharedError;

private Q_SLOTS:
    // QtTest calls init before every data row as well as before every slot. Keeping _shared while
    // the current slot is the table-driven one lets all of its rows share one program, and any
    // other slot frees that program first.
    void init()
    {
        if (QByteArray(QTest::currentTestFunction()) != "everyControlIsNamedOnTheBus")
            _shared.reset();
    }

    void everyControlIsNamedOnTheBus_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("checked");
        // Pin is expected to be checked because the session was started by pinning files through
        // it.
        QTest::newRow("pin") << pushButton << "Pin" << "Drop files here to pin them" << true;
        QTest::newRow("minify") << pushButton << "Minify" << "Drop images and videos here to minify their size"
                                << false;
        QTest::newRow("archive") << pushButton << "Archive" << "Drop files here to archive them into a .zip"
                                 << false;
        QTest::newRow("tools") << pushButton << "Tools" << "Drop files here to open other tools" << false;
        QTest::newRow("clear all") << pushButton << "Clear All" << "Remove all items and hide" << false;
        QTest::newRow("hide") << pushButton << "Hide" << "Hide the panel" << false;
        QTest::newRow("settings") << pushButton << "Settings" << "Open Settings" << false;
        QTest::newRow("share") << pushButton << "Share" << "Share the selected items" << false;
        QTest::newRow("view") << pushButton << "List View" << "Switch between grid and list" << false;
        // Select All is expected to be checked because dropped items arrive selected.
        QTest::newRow("select all") << QStringLiteral("check box") << "Select All" << "Select or unselect all items"
                                    << true;
    }

    void everyControlIsNamedOnTheBus()
    {
        // Only the first row that finds no session starts one. A later row that follows a failed
        // start skips this block and fails on the stored error.
        if (!_shared) {
            _shared = std::make_unique<Session>();
            // The space keeps _sharedError non-empty even if the failing step left it blank, so
            // the check below fails for every row.
            if (!startWithPinned(*_shared, {QStringLiteral("notes.txt"), QStringLiteral("plan.txt")}, &_sharedError))
                _sharedError += QStringLiteral(" ");
        }
        QVERIFY2(_sharedError.isEmpty(), qPrintable(_sharedError));
        Session *session = _shared.get();
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, checked);

        // Waits for a control with this role and name. The result is tested for presence before
        // any of its fields are read.
        const auto control = session->reader->waitFor(role, name);
        QVERIFY2(control, qPrintable(session->reader->lastError()));
        QCOMPARE(control->description, description);
        // Every control must be enabled and focusable and must offer a Press action. Its checked
        // state must equal the row's value exactly, so an unexpected checked state also fails.
        QVERIFY(control->has(QStringLiteral("enabled")));
        QVERIFY(control->has(QStringLiteral("focusable")));
        QCOMPARE(control->has(QStringLiteral("checked")), checked);
        QVERIFY(control->actions.contains(QStringLiteral("Press")));
        // Where the bus says the control is, the panel is.
        const WindowInfo panel = *session->app.panelWindow();
        // On failure the message prints the control's rect as x,y widthxheight.
        QVERIFY2(panel.geometry.contains(control->rect), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(control->rect.x())
                                                                        .arg(control->rect.y())
                                                                        .arg(control->rect.width())
                                                                        .arg(control->rect.height())));
        // This is a separate check, so a control reported with a zero-size rect fails even if the
        // containment check passed.
        QVERIFY(!control->rect.isEmpty());
    }

    void shelfRowsNamelessControlsAndPresses()
    {
        // The test uses a fresh program of its own, since it changes the selection, the view and
        // the pin state.
        Session session;
        QString error;
        QVERIFY2(startWithPinned(session, {QStringLiteral("notes.txt"), QStringLiteral("plan.txt")}, &error),
                 qPrintable(error));
        ScreenReader &reader = *session.reader;

        // Dropped items arrive selected, each a row named by its file, drawn inside the panel.
        QMap<QString, bool> rows;
        // Both files must show as selected within 10 seconds. rows holds the last state seen, for
        // the message.
        QVERIFY2(waitForRows(reader, {{"notes.txt", true}, {"plan.txt", true}}, &rows), qPrintable(QDebug::toString(rows)));
        const WindowInfo panel = *session.app.panelWindow();
        // Every row must lie inside the panel's rectangle and be described by the full path of its
        // file in the program's home.
        for (const AccessibleNode &row : reader.find(listItem)) {
            QVERIFY(panel.geometry.contains(row.rect));
            QCOMPARE(row.description, session.app.home() + u'/' + row.name);
        }

        // No control on the bus may lack a name. On failure the offending controls are printed.
        const QList<AccessibleNode> nameless = reader.namelessControls();
        QVERIFY2(nameless.isEmpty(), qPrintable(QDebug::toString(nameless)));

        // Presses through the bus do what clicks do.
        QVERIFY2(reader.press(QStringLiteral("check box"), QStringLiteral("Select All")), qPrintable(reader.lastError()));
        // With both rows selected, pressing Select All unselects all of them.
        QVERIFY2(waitForRows(reader, {{"notes.txt", false}, {"plan.txt", false}}, &rows), qPrintable(QDebug::toString(rows)));
        // Pressing one row toggles only that row: plan.txt becomes selected while notes.txt stays
        // unselected.
        QVERIFY(reader.press(listItem, QStringLiteral("plan.txt")));
        QVERIFY2(waitForRows(reader, {{"notes.txt", false}, {"plan.txt", true}}, &rows), qPrintable(QDebug::toString(rows)));
        // The view button is named after the view it switches to, so after the press it reads Grid
        // View.
        QVERIFY(reader.press(pushButton, QStringLiteral("List View")));
        QVERIFY(reader.waitFor(pushButton, QStringLiteral("Grid View")));

        // The pin button of the pin mode goes back to the bare sidebar.
        QVERIFY(reader.press(pushButton, QStringLiteral("Pin")));
        // Waits for the viewable panel to narrow to a width of 66.
        QVERIFY(session.app.waitForPanel([](const WindowInfo &w) { return w.viewable && w.geometry.width() == 66; }));
        // waitUntil waits for a Pin button that meets the predicate. Pin loses its checked state
        // once the shelf is gone.
        const auto pin = reader.waitUntil(pushButton, QStringLiteral("Pin"),
                                          [](const AccessibleNode &n) { return !n.has(QStringLiteral("checked")); });
        QVERIFY(pin && !pin->has(QStringLiteral("checked")));
        // The check is made again after the mode change. The failure message comes from a second
        // query, not from the list that was checked.
        QVERIFY2(reader.namelessControls().isEmpty(), qPrintable(QDebug::toString(reader.namelessControls())));
    }

    void keyboardWorksTheShelf()
    {
        Session session;
        QString error;
        QVERIFY2(startWithPinned(session, {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")},
                                 &error),
                 qPrintable(error));
        ScreenReader &reader = *session.reader;
        TestXDisplay &x = *session.x;
        // Presses and releases the key, then pauses 30 ms so the program handles each key before
        // the next one is sent.
        auto key = [&x](const char *name) {
            x.key(name, true);
            x.key(name, false);
            QTest::qWait(30);
        };
        // Holds the modifier down around a full press and release of the key, as in Ctrl+A or
        // Shift+Tab.
        auto chord = [&x](const char *modifier, const char *name) {
            x.key(modifier, true);
            x.key(name, true);
            x.key(name, false);
            x.key(modifier, false);
            QTest::qWait(30);
        };

        // A click on the first item gives the panel the keyboard and toggles that item.
        const auto first = reader.waitFor(listItem, QStringLiteral("a.txt"));
        QVERIFY(first);
        // The click lands at the centre of the row's reported rectangle.
        x.moveTo(first->rect.center().x(), first->rect.center().y());
        x.press();
        x.release();
        // The click both focuses a.txt and toggles it. a.txt goes from selected to unselected
        // while b.txt and c.txt stay selected.
        QVERIFY(reader.waitForFocus(QStringLiteral("a.txt")));
        QMap<QString, bool> rows;
        QVERIFY2(waitForRows(reader, {{"a.txt", false}, {"b.txt", true}, {"c.txt", true}}, &rows),
                 qPrintable(QDebug::toString(rows)));

        // Arrows move between items, Space toggles the focused one.
        key("Right");
        QVERIFY(reader.waitForFocus(QStringLiteral("b.txt")));
        // Space toggles the focused b.txt off; c.txt is untouched.
        key("space");
        QVERIFY2(waitForRows(reader, {{"a.txt", false}, {"b.txt", false}, {"c.txt", true}}, &rows),
                 qPrintable(QDebug::toString(rows)));
        // Ctrl+A selects every row, including the two that were unselected.
        chord("Control_L", "a");
        QVERIFY2(waitForRows(reader, {{"a.txt", true}, {"b.txt", true}, {"c.txt", true}}, &rows),
                 qPrintable(QDebug::toString(rows)));
        // Left goes back to a.txt, and Space unselects it, leaving b.txt and c.txt selected.
        key("Left");
        QVERIFY(reader.waitForFocus(QStringLiteral("a.txt")));
        key("space");
        QVERIFY2(waitForRows(reader, {{"a.txt", false}, {"b.txt", true}, {"c.txt", true}}, &rows),
                 qPrintable(QDebug::toString(rows)));
        // Delete removes the selected items.
        key("Delete");
        // Delete removed the selected b.txt and c.txt; only the unselected a.txt remains.
        QVERIFY2(waitForRows(reader, {{"a.txt", false}}, &rows), qPrintable(QDebug::toString(rows)));

        // Tab leaves the shelf for the sidebar, Shift+Tab goes back through the header.
        key("Tab");
        // From the shelf, Tab moves forward to Pin. Each Shift+Tab then walks back in turn to
        // a.txt, List View, Share and Select All.
        QVERIFY(reader.waitForFocus(QStringLiteral("Pin")));
        chord("Shift_L", "Tab");
        QVERIFY(reader.waitForFocus(QStringLiteral("a.txt")));
        chord("Shift_L", "Tab");
        QVERIFY(reader.waitForFocus(QStringLiteral("List View")));
        chord("Shift_L", "Tab");
        QVERIFY(reader.waitForFocus(QStringLiteral("Share")));
        chord("Shift_L", "Tab");
        QVERIFY(reader.waitForFocus(QStringLiteral("Select All")));
        // Space presses the control with the focus.
        key("Tab");
        // Two Tabs from Select All pass Share and land on List View, the reverse of the Shift+Tab
        // walk.
        key("Tab");
        QVERIFY(reader.waitForFocus(QStringLiteral("List View")));
        // Space presses List View, which then reads Grid View.
        key("space");
        QVERIFY(reader.waitFor(pushButton, QStringLiteral("Grid View")));

        // Escape hides the panel.
        key("Escape");
        QVERIFY(session.app.waitForPanel([](const WindowInfo &w) { return !w.viewable; }));
    }

    void shakeLeavesTheKeyboardWithTheDragSource()
    {
        // The program starts here without an accessibility bus or pinned files; the keyboard is
        // observed through xdotool on the program's display.
        Session session;
        QVERIFY2(session.app.start(), qPrintable(session.app.error()));
        QVERIFY(session.app.waitForLine(QStringLiteral("_MainDropAppState: initState"), 20000));
        AppUnderTest &app = session.app;
        // A window manager decides who has the keyboard, as on a desktop.
        QProcess windowManager;
        // openbox runs in the program's environment, so it manages the program's X server. Its
        // stderr is discarded and its session management is off.
        windowManager.setProcessEnvironment(app.environment());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // A window manager that follows the EWMH standard sets _NET_SUPPORTING_WM_CHECK on the
        // root window. xprop prints "window id" only once that property exists, so this waits up
        // to 10 seconds for openbox to be running.
        QVERIFY(QTest::qWaitFor([&] {
            return app.runOnDisplay(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        }, 10000));
        // Returns the active window's name, or an empty string when xdotool reports no active
        // window id.
        auto activeWindowName = [&app] {
            const QString id = app.runOnDisplay(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
            return id.isEmpty() ? QString()
                                : app.runOnDisplay(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
        };

        TestXDisplay x(app.display().toUtf8());
        QString activeWhileOpen;
        QString error;
        const QString file = writeFile(app.home() + QStringLiteral("/draft.txt"), "text\n");
        // The lambda is passed to pinByDragging and records the active window name when it is
        // called. If it is never called, activeWhileOpen stays empty and the comparison below
        // fails.
        QVERIFY2(pinByDragging(app, x, {file}, &error, [&] {
                     // The press that starts the drag has given the source the keyboard by now.
                     activeWhileOpen = activeWindowName();
                 }),
                 qPrintable(error));
        QCOMPARE(activeWhileOpen, QStringLiteral("drag-source"));

        // A click into the panel gives it the keyboard.
        WindowInfo panel;
        // On success, panel receives the geometry of the window that matched isPinPanel.
        QVERIFY(app.waitForPanel(isPinPanel, 10000, &panel));
        // The click goes 20 pixels below the panel's top edge, centred horizontally, so it lands
        // inside the panel.
        x.moveTo(panel.geometry.center().x(), panel.geometry.top() + 20);
        x.press();
        x.release();
        // Waits up to 10 seconds for the window manager to report the window named Dropnest as
        // active.
        QVERIFY(QTest::qWaitFor([&] { return activeWindowName() == QStringLiteral("Dropnest"); }, 10000));
        // openbox is stopped only when every check above has passed; after an early return,
        // QProcess's destructor ends it.
        windowManager.terminate();
        windowManager.waitForFinished(3000);
    }

    void enterOpensTheFocusedItemWithItsApplication()
    {
        Session session;
        QString error;
        // The default application for text, a stand-in for an editor: xdg-open finds it as it would a real one.
        const QString home = session.app.home();
        // The script appends each argument it receives to this file, one per line. The file's
        // appearance shows that the item was opened.
        const QString opened = home + QStringLiteral("/opened.txt");
        // These are the XDG default data and config folders beneath home, where the desktop entry
        // and the default-application list below are written.
        QDir(home).mkpath(QStringLiteral(".local/share/applications"));
        QDir(home).mkpath(QStringLiteral(".config"));
        const QString editor = writeFile(home + QStringLiteral("/fake_text_editor.sh"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
        // The script gets owner read, write and execute permission; without execute, the desktop
        // entry's Exec line could not run it.
        QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Exec passes the file as %f, and MimeType ties the entry to text/plain.
        writeFile(home + QStringLiteral("/.local/share/applications/fake-text-editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Fake Text Editor\nExec=" + editor.toUtf8() +
                      " %f\nMimeType=text/plain;\n");
        // Makes that desktop entry the default application for text/plain.
        writeFile(home + QStringLiteral("/.config/mimeapps.list"),
                  "[Default Applications]\ntext/plain=fake-text-editor.desktop\n");

        QVERIFY2(startWithPinned(session, {QStringLiteral("letter.txt")}, &error), qPrintable(error));
        const auto row = session.reader->waitFor(listItem, QStringLiteral("letter.txt"));
        QVERIFY(row);
        // Clicking the row gives it the focus, so the Return below goes to this item.
        session.x->moveTo(row->rect.center().x(), row->rect.center().y());
        session.x->press();
        session.x->release();
        QVERIFY(session.reader->waitForFocus(QStringLiteral("letter.txt")));
        session.x->key("Return", true);
        session.x->key("Return", false);
        QFile log(opened);
        // On timeout the program's log is shown as the message.
        QVERIFY2(QTest::qWaitFor([&] { return log.exists(); }, 10000), qPrintable(session.app.lines().join(u'\n')));
        log.open(QIODevice::ReadOnly);
        // trimmed drops the newline that printf added. Exactly one path, the pinned file's full
        // path, must have been written.
        QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), home + QStringLiteral("/letter.txt"));
    }
};

QTEST_GUILESS_MAIN(AccessibilityEndToEndTest)
#include "test_accessibility.moc"
