// The archive panel and the tools panel driving the real tools through the real process runner: what their buttons
// make, what they show while working, and the one message a failure leaves for the error presenter.

#include "host_test_support.h"
#include "tool_runner_rig.h"

#include "library/app/sections/archive_section.h"
#include "library/app/sections/misc_section.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/platform/file_revealer.h"
#include "library/services/cli_tool_availability_service.h"
#include "library/state.h"
#include "library/utils/cli.h"
#include "tests/support/fake_file_manager.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using hostTest::await;

class TestProcessingPanels : public QObject
{
    Q_OBJECT

private:
    // Created first in initTestCase, before the tools are initialised, and kept for every test in
    // the run.
    std::unique_ptr<ToolRunnerRig> _rig;
    // Non-owning pointer to the fake handed to setFileRevealer; its `revealed` list records each
    // path a panel asks to show, and init clears it before each test.
    FakeFileManagerForTests *_fileManager = nullptr;
    // Holds the three fixture files for the whole run; each test deletes what it wrote here, so
    // the next test sees the same folder contents.
    QTemporaryDir _files;
    // A two-second clip with a sine tone and a 64x48 test pattern, made by ffmpeg in initTestCase.
    QString _clip;
    // A 64x64 solid green image, made by convert in initTestCase.
    QString _photo;
    // A small text file with no media in it.
    QString _notes;

    // Replaces both global sets outright, so nothing pinned or selected in an earlier test
    // survives; the paths need not exist, and one test passes a missing file on purpose.
    void pinAndSelect(const QStringList &pinned, const QStringList &selected)
    {
        items() = ItemSet::fromList(pinned);
        selectedItems() = ItemSet::fromList(selected);
    }

    // The returned window owns the section through the layout, so `*section` is valid only while
    // that pointer lives; tests keep it in a local for that reason.
    template<typename Section>
    std::unique_ptr<QWidget> shown(Section **section)
    {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        *section = new Section;
        layout->addWidget(*section);
        window->resize(260, 460);
        window->show();
        // Only a warning: a test that goes on to check visibility fails there instead.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the panel was not exposed");
        return window;
    }

    // Clicks the widget returned by button(), not the CliAwareButton itself, at its centre with
    // the left button.
    static void press(CliAwareButton *button) { QTest::mouseClick(button->button(), Qt::LeftButton); }

    // Answers the folder picker the panel opens: picks `folder`, or cancels when it is empty.
    static void answerFolderPicker(const QString &folder)
    {
        // Queued with a zero delay before the caller triggers the picker, so it runs inside the
        // picker's modal event loop; QTRY_VERIFY polls until the active modal widget is a
        // QFileDialog.
        QTimer::singleShot(0, [folder] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (folder.isEmpty()) {
                dialog->reject();
            } else {
                // Setting the directory and then selecting the folder makes the folder itself the
                // accepted choice.
                dialog->setDirectory(folder);
                dialog->selectFile(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        _rig = std::make_unique<ToolRunnerRig>();
        // Awaited before the availability check, which runs only once the tools are initialised
        // here.
        await(cli().init());
        // The buttons offer the action, not an install prompt, once the tools are known to be there.
        await(cliToolAvailability().initialize(), 60000);
        // Polled after the await as well, for up to 60 s, before ffmpeg is required.
        QTRY_VERIFY_WITH_TIMEOUT(!cliToolAvailability().isChecking(), 60000);
        QVERIFY(cliToolAvailability().isToolAvailable(QStringLiteral("ffmpeg")));
        auto fileManager = std::make_unique<FakeFileManagerForTests>();
        _fileManager = fileManager.get();
        // Ownership of the fake moves to the revealer; `_fileManager` only reads it afterwards.
        setFileRevealer(std::move(fileManager));
        QDir dir(_files.path());
        _clip = dir.filePath(QStringLiteral("clip.mov"));
        // Sine audio and a 25 fps test pattern, cut to the shorter input by -shortest; exit code 0
        // means the file was written.
        QVERIFY(QProcess::execute(QStringLiteral("ffmpeg"),
                                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=duration=2"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=64x48:rate=25"),
                                   QStringLiteral("-shortest"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                   _clip}) == 0);
        _photo = dir.filePath(QStringLiteral("photo.png"));
        QVERIFY(QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x64"),
                                                               QStringLiteral("xc:green"), _photo}) == 0);
        _notes = dir.filePath(QStringLiteral("notes.txt"));
        // The file is closed and flushed when `notes` leaves scope at the end of this function.
        QFile notes(_notes);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("notes\n");
    }

    void init()
    {
        // The error list, retry trigger and reveal record are shared by all tests and read by most
        // of them, so each test starts them empty.
        errorMessages() = QStringList();
        retryTrigger() = std::nullopt;
        _fileManager->revealed.clear();
    }

    // ---- archive panel ----

    void archiveFilesMakesTheArchiveBesideTheFirstItem()
    {
        appMode() = AppMode::archive;
        // Three items pinned, two selected; the archive is named after the first selected item, so
        // photo.png gives photo.zip in the same folder.
        pinAndSelect({_photo, _notes, _clip}, {_photo, _notes});
        ArchiveSection *section = nullptr;
        auto window = shown(&section);
        section->passwordField()->setText(QStringLiteral("s3cret"));
        // A non-empty password makes the hint visible.
        QVERIFY(section->passwordHint()->isVisible());

        press(section->archiveButton());
        // At once the button gives way to the progress row.
        QVERIFY(section->progressRow()->isVisible());
        QVERIFY(!section->archiveButton()->isVisible());
        // A progress of -1.0 is the idle value the section returns to when the job ends, polled
        // for up to 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(section->progress() == -1.0, 60000);
        const QString archive = QDir(_files.path()).filePath(QStringLiteral("photo.zip"));
        QVERIFY(QFileInfo(archive).size() > 0);
        // Revealed exactly once, and only the archive.
        QCOMPARE(_fileManager->revealed, QStringList{archive});
        QVERIFY(section->archiveButton()->isVisible());
        QCOMPARE(errorMessages().value(), QStringList());
        // Not pinned: the archive is only shown in the file manager.
        QVERIFY(!items().value().contains(archive));
        // Removed so that later tests see the fixture folder unchanged.
        QVERIFY(QFile::remove(archive));
    }

    void aFailedArchiveLeavesExactlyOneMessage()
    {
        appMode() = AppMode::archive;
        // Never created, so the archive job fails on it.
        const QString gone = QDir(_files.path()).filePath(QStringLiteral("gone.txt"));
        pinAndSelect({_notes, gone}, {_notes, gone});
        ArchiveSection *section = nullptr;
        auto window = shown(&section);
        // Hidden, so that the error presenter holds back and the list can be read.
        window->hide();
        // Two earlier messages: after the failure exactly one message remains, so the failure
        // replaces the list rather than appending to it.
        errorMessages() = QStringList{QStringLiteral("an earlier message"), QStringLiteral("another")};
        // Called and awaited directly instead of pressing the button, so the test resumes only
        // when the job has finished.
        await(section->_performArchiveOperation(), 60000);
        QCOMPARE(errorMessages().value().size(), 1);
        QVERIFY2(errorMessages().value().first().startsWith(QStringLiteral("Archive operation failed: ProcessException: ")),
                 qPrintable(errorMessages().value().first()));
        QCOMPARE(section->progress(), -1.0);
        // Neither a partial archive nor any file named archived* is left behind.
        QCOMPARE(QDir(_files.path()).entryList({QStringLiteral("archived*"), QStringLiteral("notes.zip")}), QStringList());
        errorMessages() = QStringList();
    }

    void archiveButtonFollowsTheSelectionAndTheFormat()
    {
        appMode() = AppMode::archive;
        pinAndSelect({_photo, _notes}, {});
        ArchiveSection *section = nullptr;
        auto window = shown(&section);
        // With nothing selected, the action is disabled.
        QVERIFY(section->archiveButton()->isActionDisabled());
        selectedItems() = ItemSet{_notes};
        QVERIFY(!section->archiveButton()->isActionDisabled());

        QVERIFY(section->levelRow()->isVisible());
        QCOMPARE(section->levelDropdown()->items().first().title, QStringLiteral("0 (None)"));
        QCOMPARE(section->levelDropdown()->items().last().title, QStringLiteral("9 (Max)"));
        // Index 6 is titled with a trailing space, unlike the labelled ends 0 and 9.
        QCOMPARE(section->levelDropdown()->items()[6].title, QStringLiteral("6 "));
        // Index 1 of the format dropdown is 7z, which needs the 7z tool; zip needs none.
        section->formatDropdown()->handleSelection(1);
        QCOMPARE(section->format(), ArchiveFormat::sevenZip);
        QCOMPARE(ArchiveSection::requiredTools(section->format()), QStringList{QStringLiteral("7z")});
        QCOMPARE(ArchiveSection::requiredTools(ArchiveFormat::zip), QStringList());
        // Level indices equal levels: index 3 gives level 3.
        section->levelDropdown()->handleSelection(3);
        QCOMPARE(section->compressionLevel(), 3);
    }

    void outputFolderComesFromTheFolderPicker()
    {
        appMode() = AppMode::archive;
        pinAndSelect({_notes}, {_notes});
        ArchiveSection *section = nullptr;
        auto window = shown(&section);
        QTemporaryDir elsewhere;
        QCOMPARE(section->outputFace()->text(), QStringLiteral("Same as source"));

        // Cancelling the picker changes nothing.
        answerFolderPicker(QString());
        // Opens the picker; the queued answer above cancels it, and the output folder stays unset.
        section->outputDropdown()->handleSelection(1); // "Select output path"
        QCOMPARE(section->outputFolder(), std::optional<QString>());

        answerFolderPicker(elsewhere.path());
        section->outputDropdown()->handleSelection(1);
        QCOMPARE(section->outputFolder(), std::optional<QString>(elsewhere.path()));
        // After a pick the dropdown has three entries, and the chosen path takes index 1.
        QCOMPARE(section->outputDropdown()->items().size(), 3);
        QCOMPARE(section->outputDropdown()->items()[1].title, elsewhere.path());

        await(section->_performArchiveOperation(), 60000);
        // The archive goes into the picked folder, named after the source: notes.txt gives
        // notes.zip.
        QVERIFY(QFileInfo(QDir(elsewhere.path()).filePath(QStringLiteral("notes.zip"))).size() > 0);

        section->outputDropdown()->handleSelection(0); // "Same as source"
        // Index 0 clears the picked folder again; `elsewhere` and its archive are deleted when the
        // test ends.
        QCOMPARE(section->outputFolder(), std::optional<QString>());
    }

    // ---- tools panel ----

    void extractAudioMakesTheAudioFile()
    {
        appMode() = AppMode::extractAudio;
        // Both a video and an image are selected; only the clip's output is checked.
        pinAndSelect({_clip, _photo}, {_clip, _photo});
        MiscSection *section = nullptr;
        auto window = shown(&section);
        QCOMPARE(section->actionButton()->shownText(), QStringLiteral("Extract Audio"));
        QVERIFY(section->audioOptions()->isVisible());
        section->formatDropdown()->handleSelection(1); // MP3
        section->rateDropdown()->handleSelection(3);   // 44100Hz
        QCOMPARE(section->audioFormat().extension, QStringLiteral("mp3"));
        QCOMPARE(section->sampleRate(), 44100);

        press(section->actionButton());
        QVERIFY(section->progressRow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(section->progress() == -1.0, 60000);
        // Output name: source stem + "_audio." + format extension, beside the source, so clip.mov
        // gives clip_audio.mp3.
        const QString audio = QDir(_files.path()).filePath(QStringLiteral("clip_audio.mp3"));
        QVERIFY(QFileInfo(audio).size() > 0);
        QCOMPARE(errorMessages().value(), QStringList());
        QVERIFY(QFile::remove(audio));
    }

    void theActionNeedsACompatibleSelection_data()
    {
        QTest::addColumn<AppMode>("mode");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("enabled");
        // The paths under /x need not exist: only the kind of each item decides whether the action
        // is enabled.
        QTest::newRow("an image alone in extract audio") << AppMode::extractAudio << QStringList{"/x/photo.png"} << false;
        QTest::newRow("a video in extract audio") << AppMode::extractAudio << QStringList{"/x/clip.mov"} << true;
        QTest::newRow("nothing selected") << AppMode::convertToIco << QStringList() << false;
        QTest::newRow("an image in convert to ICO") << AppMode::convertToIco << QStringList{"/x/photo.png"} << true;
        // A link is accepted by download video; row six shows that download media refuses a local
        // file.
        QTest::newRow("a link in download video") << AppMode::downloadVideo << QStringList{"https://example.com/v"} << true;
        QTest::newRow("a file in download media") << AppMode::downloadMedia << QStringList{"/x/clip.mov"} << false;
    }
    void theActionNeedsACompatibleSelection()
    {
        QFETCH(AppMode, mode);
        QFETCH(QStringList, selection);
        QFETCH(bool, enabled);
        appMode() = mode;
        pinAndSelect(selection, selection);
        // Built without a window; enabled state and label do not depend on being shown.
        MiscSection section;
        QCOMPARE(section.actionButton()->isActionDisabled(), !enabled);
        // The label is never empty, even when the action is disabled.
        QCOMPARE(section.actionButton()->shownText().isEmpty(), false);
    }

    void iconConversionShowsZeroUntilItEnds()
    {
        appMode() = AppMode::convertToIco;
        pinAndSelect({_photo}, {_photo});
        MiscSection *section = nullptr;
        auto window = shown(&section);
        QVERIFY(!section->audioOptions()->isVisible());
        press(section->actionButton());
        QVERIFY(section->progressRow()->isVisible());
        // Right after the press the bar and its text read zero.
        QCOMPARE(section->progressBar()->value(), 0);
        QCOMPARE(section->progressText()->text(), QStringLiteral("Processing: 0.00%"));
        QTRY_VERIFY_WITH_TIMEOUT(section->progress() == -1.0, 60000);
        const QString icon = QDir(_files.path()).filePath(QStringLiteral("photo.ico"));
        QVERIFY(QFileInfo(icon).size() > 0);
        // Not pinned and not shown in the file manager.
        QVERIFY(!items().value().contains(icon));
        // Unlike the archive, the icon is neither pinned nor revealed.
        QCOMPARE(_fileManager->revealed, QStringList());
        QVERIFY(QFile::remove(icon));
    }

    void aFailedToolLeavesOneMessageWithItsPrefix()
    {
        appMode() = AppMode::convertToIco;
        const QString broken = QDir(_files.path()).filePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Text bytes under a .png name, so the conversion tool fails on it.
        file.write("no picture");
        file.close();
        pinAndSelect({broken}, {broken});
        MiscSection section;
        // The earlier message is replaced: exactly one remains, carrying the icon prefix.
        errorMessages() = QStringList{QStringLiteral("an earlier message")};
        await(section._performMiscOperation(), 60000);
        QCOMPARE(errorMessages().value().size(), 1);
        QVERIFY2(errorMessages().value().first().startsWith(QStringLiteral("Icon conversion failed: ")),
                 qPrintable(errorMessages().value().first()));
        errorMessages() = QStringList();
    }

    void switchingToolsKeepsThePanelAndHidesTheAudioOptions()
    {
        appMode() = AppMode::extractAudio;
        pinAndSelect({_clip}, {_clip});
        MiscSection *section = nullptr;
        auto window = shown(&section);
        QVERIFY(section->audioOptions()->isVisible());
        // Recorded only to confirm the options had real height before they hide.
        const int fullHeight = section->audioOptions()->height();
        QVERIFY(fullHeight > 0);
        // Four tools, with Convert to ICO at index 1.
        QCOMPARE(section->toolDropdown()->items().size(), 4);
        QCOMPARE(section->toolDropdown()->items()[1].title, QStringLiteral("Convert to ICO"));
        // What choosing "Convert to ICO" ends in, once the window has been resized.
        appMode() = AppMode::convertToIco;
        QCOMPARE(section->actionButton()->shownText(), QStringLiteral("Convert to ICO"));
        // The first QVariantAnimation child of the section; QTRY_COMPARE below waits for it with
        // its default timeout.
        auto *animation = section->findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), 450);
        QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
        QVERIFY(!section->audioOptions()->isVisible());
    }

    void retryRunsTheToolAgain()
    {
        appMode() = AppMode::convertToIco;
        pinAndSelect({_photo}, {_photo});
        MiscSection *section = nullptr;
        auto window = shown(&section);
        // Setting the trigger to this panel's tag starts the tool and clears the trigger at once,
        // as the next line reads it back empty.
        retryTrigger() = QString::fromLatin1(retryTags::misc);
        QCOMPARE(retryTrigger().value(), std::optional<QString>());
        QVERIFY(section->progressRow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(section->progress() == -1.0, 60000);
        const QString icon = QDir(_files.path()).filePath(QStringLiteral("photo.ico"));
        QVERIFY(QFile::remove(icon));
        // Another panel's retry is not this panel's.
        retryTrigger() = QString::fromLatin1(retryTags::archive);
        // The archive tag does not start this panel, so its progress row stays hidden.
        QVERIFY(!section->progressRow()->isVisible());
        // Reset so that no tag is left pending.
        retryTrigger() = std::nullopt;
    }
};

QTEST_MAIN(TestProcessingPanels)
#include "test_processing_panels.moc"
