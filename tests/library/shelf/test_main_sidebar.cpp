/*
 * Tests the main sidebar's four mode buttons against a fake host. The tests check the buttons'
 * order, size, spacing and drop-channel labels. They check how drops and taps change the pinned
 * items, the selection and the app mode, and how drags and hovering change the fill, ring and
 * tooltip. Each test first runs init, which resets the shared shelf state to pin mode, and then
 * builds a fresh shown sidebar with shownSidebar. Drops arrive either through the drop channel's
 * handleEvent, addressed by a "side-button-<name>" label, or through a button's onDrop directly.
 * Mode changes are checked with QTRY_COMPARE, which retries until the value matches.
 */
#include "library/app/main_drop/main_sidebar.h"
#include <QCursor>
#include "library/elements/appearance.h"
#include "library/elements/side_button.h"
#include "library/utils/drop_channel.h"
#include "tests/library/shelf/shelf_fixture.h"

// These declarations let AppMode and std::optional<bool> serve as QTest data columns and QFETCH
// types.
Q_DECLARE_METATYPE(AppMode)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestMainSidebar : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and never deleted. It records what the sidebar sends to the
    // host, such as setFrame and tooltip updates.
    FakeHostForTests *_host = nullptr;

    // The 56x224 size leaves room for the whole column: four 48-pixel buttons with three 8-pixel
    // gaps take 4*48 + 3*8 = 216 pixels.
    std::unique_ptr<MainSidebar> shownSidebar()
    {
        auto sidebar = std::make_unique<MainSidebar>(handleModeChanged, nullptr, nullptr);
        sidebar->resize(56, 224);
        // The pointer starts away from every button, not where the previous test left it.
        QCursor::setPos(-200, -200);
        sidebar->show();
        // A window that is not exposed only raises a warning, so a test that relies on mouse
        // events would fail later instead of here.
        if (!QTest::qWaitForWindowExposed(sidebar.get()))
            qWarning("the window was not exposed");
        // Queued events from showing the window get a chance to run first, so that clearing the
        // calls leaves only those caused by the test itself.
        QTest::qWait(20);
        _host->clearCalls();
        return sidebar;
    }

    void tap(MainSidebar &sidebar, const QString &name)
    {
        // Clicks land on the child named SideButtonFace, at its centre, rather than on the
        // SideButton widget itself.
        QWidget *face = sidebar.button(name)->findChild<QWidget *>(QStringLiteral("SideButtonFace"));
        QTest::mouseClick(face, Qt::LeftButton, {}, face->rect().center());
    }

private Q_SLOTS:
    void initTestCase() { _host = new FakeHostForTests; }

    void init()
    {
        // Every test starts with pin as the current mode. Tests that need another starting mode
        // assign appMode() before calling shownSidebar.
        resetShelfState(AppMode::pin);
        _host->clearCalls();
    }

    void buttonsAreInOrderAndLabelledAsDropTargets()
    {
        auto sidebar = shownSidebar();
        QStringList names;
        for (SideButton *button : sidebar->buttons()) {
            names.append(button->config().name);
            QCOMPARE(button->size(), QSize(48, 48));
        }
        QCOMPARE(names, (QStringList{"pin", "minify", "archive", "misc"}));
        // Each gap is the top of button i minus the bottom (y + 48) of button i-1 in sidebar
        // coordinates. The buttons are expected to be 8 pixels apart.
        for (int i = 1; i < 4; ++i) {
            const int gap = sidebar->buttons()[i]->mapTo(sidebar.get(), QPoint(0, 0)).y() -
                            sidebar->buttons()[i - 1]->mapTo(sidebar.get(), QPoint(0, 48)).y();
            QCOMPARE(gap, 8);
        }
        // Other listeners may be registered as well, so only the presence of each button's label
        // is checked below.
        QCOMPARE(dropChannel().listeners.size() >= 4, true);
        for (const QString &name : names) {
            const bool found = std::any_of(dropChannel().listeners.begin(), dropChannel().listeners.end(),
                                           [&](DragDropListener *l) { return l->label() == "side-button-" + name; });
            QVERIFY2(found, qPrintable(name));
        }
        QCOMPARE(sidebar->button("minify")->config().description,
                 QStringLiteral("Drop images and videos here to minify their size"));
    }

    // The dragPerform arguments are the listener label followed by the list of dropped paths. The
    // item already pinned stays first, and only the newly pinned files become the selection.
    void droppingAVideoAndAPdfOnMinifyPinsBothAndSwitchesMode()
    {
        auto sidebar = shownSidebar();
        items() = ItemSet{QStringLiteral("/a/old.txt")};
        QVERIFY(dropChannel()
                    .handleEvent({QStringLiteral("dragPerform"),
                                  engine::ValueList{"side-button-minify",
                                                    engine::ValueList{"/a/notes.txt", "/a/scan.pdf", "/a/clip.MOV"}}})
                    .isSuccess());
        // Videos first, then images; the text file is not pinned.
        QCOMPARE(items().value().toList(), (QStringList{"/a/old.txt", "/a/clip.MOV", "/a/scan.pdf"}));
        QCOMPARE(selectedItems().value().toList(), (QStringList{"/a/clip.MOV", "/a/scan.pdf"}));
        QTRY_COMPARE(appMode().value(), AppMode::minify);
        QVERIFY(sidebar->button("minify")->isSelected());
        QVERIFY(!sidebar->button("pin")->isSelected());
    }

    // A drop with nothing to minify still switches the mode, and the item list stays empty.
    void droppingOnlyATextFileOnMinifyPinsNothingButSwitches()
    {
        auto sidebar = shownSidebar();
        sidebar->button("minify")->config().onDrop({QStringLiteral("/a/notes.txt")});
        QTRY_COMPARE(appMode().value(), AppMode::minify);
        QVERIFY(items().value().isEmpty());
    }

    void withoutSetupArchiveShowsTheSetupScreenInPinMode_data()
    {
        QTest::addColumn<std::optional<bool>>("setup");
        QTest::newRow("not tested yet") << std::optional<bool>();
        QTest::newRow("failed") << std::optional<bool>(false);
    }
    // Starts in panel mode with the about screen shown. Without a successful setup, tapping
    // archive opens the setup screen instead and settles in pin mode. Waiting 150 ms and checking
    // again confirms that the mode does not move on to archive afterwards.
    void withoutSetupArchiveShowsTheSetupScreenInPinMode()
    {
        QFETCH(std::optional<bool>, setup);
        appMode() = AppMode::panel;
        setupSuccess() = setup;
        isAboutApp() = true;
        auto sidebar = shownSidebar();
        tap(*sidebar, QStringLiteral("archive"));
        QVERIFY(isSetupApp());
        QVERIFY(!isAboutApp());
        QTRY_COMPARE(appMode().value(), AppMode::pin);
        QTest::qWait(150);
        QCOMPARE(appMode().value(), AppMode::pin);
        // The panel is sized for pin mode.
        const engine::ValueList frame = _host->dropCallsNamed(QStringLiteral("setFrame")).last().arguments.toList();
        // Arguments 2 and 3 of the last setFrame call are 316 and 240. These are the same
        // dimensions the hidpi test gives the surface in pin mode.
        QCOMPARE(frame[2].toDouble(), 316.0);
        QCOMPARE(frame[3].toDouble(), 240.0);
    }

    // Pin needs no setup. With setupSuccess unset, tapping pin still switches from panel, and the
    // setup screen stays hidden.
    void withoutSetupPinStillWorks()
    {
        appMode() = AppMode::panel;
        setupSuccess() = std::nullopt;
        auto sidebar = shownSidebar();
        tap(*sidebar, QStringLiteral("pin"));
        QTRY_COMPARE(appMode().value(), AppMode::pin);
        QVERIFY(!isSetupApp());
    }

    // Pin is already the current mode after init, so tapping it again goes back to the panel.
    void tappingTheCurrentModeReturnsToThePanel()
    {
        auto sidebar = shownSidebar();
        tap(*sidebar, QStringLiteral("pin"));
        QTRY_COMPARE(appMode().value(), AppMode::panel);
    }

    // Only links choose downloadMedia, and an image among links chooses convertToIco. A video
    // beside an image, audio, an empty selection and unrelated files all fall back to
    // extractAudio.
    void miscOpensTheToolThatFits_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<AppMode>("expected");
        QTest::newRow("only links") << QStringList{"https://a.example/v", "http://b.example/w"} << AppMode::downloadMedia;
        QTest::newRow("nothing selected") << QStringList{} << AppMode::extractAudio;
        QTest::newRow("a video wins over an image") << QStringList{"/a/p.png", "/a/v.mp4"} << AppMode::extractAudio;
        QTest::newRow("an image") << QStringList{"/a/p.png", "https://a.example"} << AppMode::convertToIco;
        QTest::newRow("audio") << QStringList{"/a/s.mp3", "https://a.example"} << AppMode::extractAudio;
        QTest::newRow("neither") << QStringList{"/a/notes.txt"} << AppMode::extractAudio;
    }
    // The items and the selection both get the same list. Misc stays the selected button whichever
    // tool it opens.
    void miscOpensTheToolThatFits()
    {
        QFETCH(QStringList, selection);
        QFETCH(AppMode, expected);
        auto sidebar = shownSidebar();
        items() = ItemSet::fromList(selection);
        selectedItems() = ItemSet::fromList(selection);
        tap(*sidebar, QStringLiteral("misc"));
        QTRY_COMPARE(appMode().value(), expected);
        QVERIFY(sidebar->button("misc")->isSelected());
    }

    // The selection holds a video, which on its own would lead to extractAudio. The dropped link
    // replaces the items and decides the tool, giving downloadMedia.
    void droppingOnMiscPinsAndChoosesByTheDroppedItems()
    {
        auto sidebar = shownSidebar();
        selectedItems() = ItemSet{QStringLiteral("/a/v.mp4")};
        sidebar->button("misc")->config().onDrop({QStringLiteral("https://a.example/v")});
        QCOMPARE(items().value().toList(), QStringList{"https://a.example/v"});
        QTRY_COMPARE(appMode().value(), AppMode::downloadMedia);
    }

    void droppingOnPinAndArchivePinsAndSwitches_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<AppMode>("expected");
        QTest::newRow("pin") << "pin" << AppMode::pin;
        QTest::newRow("archive") << "archive" << AppMode::archive;
    }
    // /a/1.txt is already pinned and is dropped again. It is not added twice, and both dropped
    // paths end up selected.
    void droppingOnPinAndArchivePinsAndSwitches()
    {
        QFETCH(QString, button);
        QFETCH(AppMode, expected);
        appMode() = AppMode::panel;
        auto sidebar = shownSidebar();
        items() = ItemSet{QStringLiteral("/a/1.txt")};
        sidebar->button(button)->config().onDrop({QStringLiteral("/a/1.txt"), QStringLiteral("/a/2.txt")});
        QCOMPARE(items().value().toList(), (QStringList{"/a/1.txt", "/a/2.txt"}));
        QCOMPARE(selectedItems().value().toList(), (QStringList{"/a/1.txt", "/a/2.txt"}));
        QTRY_COMPARE(appMode().value(), expected);
    }

    // dragEnter carries the label plus two numbers, and dragConclude carries no arguments. While
    // the drag is over it, the unselected archive button takes the separator fill and a fully
    // transparent ring.
    void aDragOverAButtonHighlightsItUntilItConcludes()
    {
        auto sidebar = shownSidebar();
        SideButton *archive = sidebar->button("archive");
        QVERIFY(dropChannel()
                    .handleEvent({QStringLiteral("dragEnter"), engine::ValueList{"side-button-archive", 1.0, 2.0}})
                    .isSuccess());
        QVERIFY(archive->isHighlighted());
        QCOMPARE(archive->targetFill(), separatorColor());
        QCOMPARE(archive->targetRing().alpha(), 0);
        QVERIFY(dropChannel().handleEvent({QStringLiteral("dragConclude"), {}}).isSuccess());
        QVERIFY(!archive->isHighlighted());
    }

    // Pin is selected from the start, with an accent fill at 0.2 and a full accent ring. Hovering
    // it raises the fill to 0.4. Misc is neither selected nor hovered, so it has a transparent
    // fill and a separator-coloured ring.
    void selectedAndHighlightedLooks()
    {
        auto sidebar = shownSidebar();
        SideButton *pin = sidebar->button("pin");
        QVERIFY(pin->isSelected());
        QCOMPARE(pin->targetFill(), accentBlue(0.2));
        QCOMPARE(pin->targetRing(), accentBlue());
        QWidget *face = pin->findChild<QWidget *>(QStringLiteral("SideButtonFace"));
        QTest::mouseMove(face, face->rect().center());
        QTRY_VERIFY(pin->isHighlighted());
        QCOMPARE(pin->targetFill(), accentBlue(0.4));
        SideButton *misc = sidebar->button("misc");
        QCOMPARE(misc->targetFill().alpha(), 0);
        QCOMPARE(misc->targetRing(), separatorColor());
    }

    // Hovering the face sends the host a tooltip update with the button's description, remove
    // false and a width of 48, which is the button's width. Moving to point (2,2) of the sidebar,
    // away from the face, sends remove true.
    void hoveringAButtonShowsItsDescriptionAsATooltip()
    {
        auto sidebar = shownSidebar();
        QWidget *face = sidebar->button("archive")->findChild<QWidget *>(QStringLiteral("SideButtonFace"));
        QTest::mouseMove(face, face->rect().center());
        QTRY_VERIFY(!_host->tooltipCalls.isEmpty());
        const engine::ValueMap update = _host->tooltipCalls.last().arguments.toMap();
        QCOMPARE(update.value("text").toString(), QStringLiteral("Drop files here to archive them into a .zip"));
        QCOMPARE(update.value("remove").toBool(), false);
        QCOMPARE(update.value("width").toDouble(), 48.0);
        QTest::mouseMove(sidebar.get(), QPoint(2, 2));
        QTRY_COMPARE(_host->tooltipCalls.last().arguments.toMap().value("remove").toBool(), true);
    }
};

// The moc include is needed because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestMainSidebar)
#include "test_main_sidebar.moc"
