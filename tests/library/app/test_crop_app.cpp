/*
 * Drives the crop screen through the shared state it reads and writes: items(), selectedItems()
 * and isCropApp() open it, and each edit is checked in cropData(). initTestCase makes a PNG, a
 * JPEG with a space in its name, and a short video using ImageMagick's convert and ffmpeg. It then
 * places the screen alone in the fake host's surface at cropWindowSize. Each test opens files,
 * waits for the preview to learn the frame size, and types or drags in the edge fields. It then
 * compares the field text, the Dimensions label and the stored record. cleanup resets the shared
 * state and the palette after every test function.
 */
#include "library/app/crop_app/crop_app.h"
#include "library/app/crop_app/crop_field.h"
#include "library/app/crop_app/crop_preview.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/appearance.h"
#include "library/state.h"
#include "tests/library/shelf/shelf_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

// The crop screen on real images and a real video that the tests make with ImageMagick and ffmpeg.
class TestCropApp : public QObject
{
    Q_OBJECT

    FakeHostForTests *_host = nullptr;
    CropApp *_crop = nullptr;
    // Holds the generated media; QTemporaryDir removes it when the test object goes away.
    QTemporaryDir _dir;
    QString _wide;  // 1920 × 1080 PNG
    QString _small; // 640 × 480 JPEG
    QString _video; // 320 × 240 H.264

    // Records a failure with the program's standard error when it runs past a minute or exits
    // non-zero.
    static void run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        QVERIFY2(process.waitForFinished(60000) && process.exitCode() == 0,
                 qPrintable(program + QStringLiteral(": ") + process.readAllStandardError()));
    }

    // Items and selection get the same list, and isCropApp() is set last. The tests always set it
    // false first, through cleanup, cancel, apply or directly, so each call turns it on anew.
    void openWith(const QStringList &paths)
    {
        items() = ItemSet::fromList(paths);
        selectedItems() = ItemSet::fromList(paths);
        isCropApp() = true;
    }

    // Waits until the current file's frame size is known.
    bool waitForMedia()
    {
        // Returns false if no frame size arrives within 15 seconds.
        return QTest::qWaitFor([this] { return _crop->preview()->mediaSize().has_value(); }, 15000);
    }

    // Replaces the whole text with key events, so the field's own filtering and clamping run as
    // they would for a person. An empty text leaves the field emptied.
    void type(CropEdge edge, const QString &text)
    {
        QLineEdit *edit = _crop->field(edge)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Returns an empty string when no such label is visible, for example when there is no frame
    // size.
    QString shownDimensions() const
    {
        for (QLabel *l : _crop->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("Dimensions: ")) && l->isVisible())
                return l->text();
        return {};
    }

    // Returns nullptr when no button has exactly this text; callers dereference the result
    // directly.
    QPushButton *button(const QString &title) const
    {
        for (QPushButton *b : _crop->findChildren<QPushButton *>())
            if (b->text() == title)
                return b;
        return nullptr;
    }

    // Visibility is judged relative to the crop screen, not the screen as a whole.
    bool labelShown(const QString &prefix) const
    {
        for (QLabel *l : _crop->findChildren<QLabel *>())
            if (l->text().startsWith(prefix) && l->isVisibleTo(_crop))
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _wide = _dir.filePath(QStringLiteral("wide.png"));
        _small = _dir.filePath(QStringLiteral("small photo.jpg"));
        _video = _dir.filePath(QStringLiteral("clip.mp4"));
        run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1920x1080"),
                                        QStringLiteral("gradient:navy-orange"), _wide});
        // "rose:" is ImageMagick's built-in sample image; "!" ignores its aspect ratio so the
        // result is exactly 640 × 480.
        run(QStringLiteral("convert"), {QStringLiteral("rose:"), QStringLiteral("-resize"),
                                        QStringLiteral("640x480!"), _small});
        // A lavfi test pattern, 2 seconds at 25 frames per second, so the clip has 50 frames.
        run(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc=size=320x240:rate=25"), QStringLiteral("-t"),
                                       QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                       _video});

        _host = new FakeHostForTests;
        auto *layout = new QVBoxLayout(&_host->surface);
        layout->setContentsMargins(0, 0, 0, 0);
        _crop = new CropApp(&_host->surface);
        layout->addWidget(_crop);
        _host->surface.resize(cropWindowSize.toSize());
        _host->surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&_host->surface));
    }

    // QtTest runs this after every test function. The palette reset undoes the dark palette set by
    // the dark rows of pictures().
    void cleanup()
    {
        isCropApp() = false;
        cropData() = CropDataMap();
        selectedItems() = ItemSet();
        items() = ItemSet();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void marginsAreClampedSoOnePixelRemains_data()
    {
        // Indexed by the CropEdge value, so the order must match the enum.
        QTest::addColumn<QVector<int>>("before"); // left, right, top, bottom typed first
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("dimensions");

        // 1920 − 100 − 20 leaves 1800 pixels of width.
        QTest::newRow("left and right") << QVector<int>{100, 20, 0, 0} << int(CropEdge::left) << "100" << "100"
                                        << "Dimensions: 1920×1080 → 1800×1080";
        // With right at 20, left may be at most 1920 − 20 − 1 = 1899, which leaves one pixel of
        // width.
        QTest::newRow("left stops beside right") << QVector<int>{0, 20, 0, 0} << int(CropEdge::left) << "5000"
                                                 << "1899" << "Dimensions: 1920×1080 → 1×1080";
        QTest::newRow("top stops at the height") << QVector<int>{0, 0, 0, 0} << int(CropEdge::top) << "5000"
                                                 << "1079" << "Dimensions: 1920×1080 → 1920×1";
        // Overlong input still clamps, here to 1080 − 0 − 1 = 1079, instead of overflowing.
        QTest::newRow("a number too long for any type") << QVector<int>{0, 0, 0, 0} << int(CropEdge::bottom)
                                                        << "99999999999999999999999" << "1079"
                                                        << "Dimensions: 1920×1080 → 1920×1";
        // The field shows nothing, yet the 30 typed before counts as 0, so the full height is
        // kept.
        QTest::newRow("an emptied field reads as 0") << QVector<int>{0, 0, 30, 0} << int(CropEdge::top) << ""
                                                     << "" << "Dimensions: 1920×1080 → 1920×1080";
    }
    void marginsAreClampedSoOnePixelRemains()
    {
        QFETCH(QVector<int>, before);
        QFETCH(int, edge);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, dimensions);

        openWith({_wide});
        QVERIFY(waitForMedia());
        QCOMPARE(*_crop->preview()->mediaSize(), QSize(1920, 1080));
        // Edges are typed in enum order, so each one is clamped against the margins typed before
        // it.
        for (CropEdge e : allCropEdges)
            type(e, QString::number(before[static_cast<int>(e)]));
        type(CropEdge(edge), typed);
        QCOMPARE(_crop->field(CropEdge(edge))->lineEdit()->text(), shown);
        QCOMPARE(shownDimensions(), dimensions);

        // Every change is written at once, with the frame size.
        const CropValues stored = cropData().value().value(_wide);
        QCOMPARE(stored.width, 1920);
        QCOMPARE(stored.height, 1080);
        QCOMPARE(stored.left, _crop->field(CropEdge::left)->value());
        QCOMPARE(stored.top, _crop->field(CropEdge::top)->value());
    }

    void fieldsTakeDigitsOnly()
    {
        openWith({_wide});
        QVERIFY(waitForMedia());
        type(CropEdge::right, QStringLiteral("1a2-b3 "));
        QCOMPARE(_crop->field(CropEdge::right)->lineEdit()->text(), QStringLiteral("123"));
    }

    void draggingSidewaysChangesTheValue_data()
    {
        QTest::addColumn<bool>("overTitle");
        QTest::newRow("over the field") << false;
        QTest::newRow("over the title, pointer held in place") << true;
    }
    // Four synthetic moves of 10 points each, with the left button held, then a release 40 points
    // to the right. The value must rise above 0 and be stored at once.
    void draggingSidewaysChangesTheValue()
    {
        QFETCH(bool, overTitle);
        openWith({_wide});
        QVERIFY(waitForMedia());
        CropField *field = _crop->field(CropEdge::left);
        QWidget *target = overTitle ? static_cast<QWidget *>(field->titleLabel()) : field->lineEdit();
        const QPoint start = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step) {
            QMouseEvent move(QEvent::MouseMove, start + QPoint(step * 10, 0), target->mapToGlobal(start) + QPoint(step * 10, 0),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(40, 0));
        QVERIFY2(field->value() > 0, qPrintable(field->lineEdit()->text()));
        QCOMPARE(cropData().value().value(_wide).left, field->value());
    }

    void cancelAndApplyFollowTheSnapshot()
    {
        // Left 5, right 6, top 7, bottom 8, for a 640 × 480 frame.
        const CropValues earlier{5, 6, 7, 8, 640, 480};
        cropData() = CropDataMap{{_small, earlier}};

        // Cancel right after opening changes nothing.
        openWith({_small, _wide});
        QVERIFY(waitForMedia());
        // A stored record fills the fields when its file is opened.
        QCOMPARE(_crop->field(CropEdge::left)->value(), 5);
        _crop->cancel();
        QVERIFY(!isCropApp());
        QCOMPARE(cropData().value(), (CropDataMap{{_small, earlier}}));

        // Changes on the first file are kept when Cancel comes after stepping to the next one.
        openWith({_small, _wide});
        QVERIFY(waitForMedia());
        type(CropEdge::left, QStringLiteral("50"));
        _crop->showNext();
        QCOMPARE(_crop->index(), 1);
        QVERIFY(waitForMedia());
        type(CropEdge::top, QStringLiteral("40"));
        _crop->cancel();
        QCOMPARE(cropData().value().value(_small).left, 50);
        // The edit to the second file, made after the step, is dropped, and that file had no
        // record before.
        QVERIFY(!cropData().value().contains(_wide));

        // Apply stores the record with the frame size.
        openWith({_wide});
        QVERIFY(waitForMedia());
        type(CropEdge::bottom, QStringLiteral("80"));
        _crop->apply();
        QVERIFY(!isCropApp());
        QCOMPARE(cropData().value().value(_wide), (CropValues{0, 0, 0, 80, 1920, 1080}));
        // Apply also results in a "setFrame" call reaching the host; it is waited for up to 5
        // seconds.
        QVERIFY(QTest::qWaitFor([this] { return !_host->dropCallsNamed(QStringLiteral("setFrame")).isEmpty(); }, 5000));
    }

    void previousAndNextStepThroughTheSelection()
    {
        const QString text = makeFiles(QDir(_dir.path()), {QStringLiteral("notes.txt")}).first();
        openWith({_wide, text, _small});
        // The text file is not crop media and is left out, so the counter reads "1 / 2".
        QCOMPARE(_crop->files(), (QStringList{_wide, _small}));
        QVERIFY(waitForMedia());
        QVERIFY(labelShown(QStringLiteral("1 / 2")));
        QVERIFY(!button(QStringLiteral("Previous"))->isEnabled());
        QVERIFY(button(QStringLiteral("Next"))->isEnabled());
        _crop->showNext();
        // waitForMedia is satisfied by any known size; this waits for the second file's own size.
        QVERIFY(QTest::qWaitFor([this] { return _crop->preview()->mediaSize() == QSize(640, 480); }, 10000));
        QVERIFY(labelShown(QStringLiteral("Media: small photo.jpg")));
        QVERIFY(!button(QStringLiteral("Next"))->isEnabled());

        // One file: no stepping row at all.
        isCropApp() = false;
        openWith({_small});
        QVERIFY(!button(QStringLiteral("Next"))->isVisibleTo(_crop));
    }

    void aVideosFrameSizeComesFromThePlayer()
    {
        openWith({_video});
        QVERIFY(waitForMedia());
        QCOMPARE(*_crop->preview()->mediaSize(), QSize(320, 240));
        QVERIFY(_crop->preview()->isVideoReady());
        QCOMPARE(_crop->preview()->player()->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(_crop->findChild<QSlider *>()->isVisibleTo(_crop));
        type(CropEdge::left, QStringLiteral("400"));
        // Clamped to 320 − 0 − 1 = 319, one pixel short of the video's width.
        QCOMPARE(_crop->field(CropEdge::left)->value(), 319);
    }

    void aMissingFileHasNothingToCrop()
    {
        openWith({_dir.filePath(QStringLiteral("gone.png"))});
        // A fixed wait, since a frame size never arrives for a missing file.
        QTest::qWait(200);
        QVERIFY(!_crop->preview()->mediaSize());
        QVERIFY(!labelShown(QStringLiteral("Dimensions: ")));
        const QImage picture = _crop->preview()->grab().toImage();
        QVERIFY(!picture.isNull());
        // Apply does nothing without a frame size; Cancel still leaves.
        _crop->apply();
        QVERIFY(isCropApp());
        _crop->cancel();
        QVERIFY(!isCropApp());
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("video");
        QTest::newRow("image, light") << false << false;
        QTest::newRow("image, dark") << true << false;
        QTest::newRow("video, light") << false << true;
        QTest::newRow("video, dark") << true << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, video);
        // The palette is set before opening, and isDarkAppearance() must follow it.
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(40, 40, 42));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, QColor(30, 30, 32));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(50, 50, 52));
            palette.setColor(QPalette::ButtonText, Qt::white);
            QApplication::setPalette(palette);
        }
        QCOMPARE(isDarkAppearance(), dark);
        openWith({video ? _video : _wide});
        QVERIFY(waitForMedia());
        QVERIFY(QTest::qWaitFor([this] { return _crop->preview()->hasPicture(); }, 10000));
        const QSize media = *_crop->preview()->mediaSize();
        // For the 1920 × 1080 image this cuts 480 on the left and 216 on the top; for the video,
        // 80 and 48.
        type(CropEdge::left, QString::number(media.width() / 4));
        type(CropEdge::top, QString::number(media.height() / 5));
        settle(200);

        const QImage shot = _host->surface.grab().toImage();
        const QString name = QStringLiteral("crop_%1_%2.png").arg(video ? "video" : "image", dark ? "dark" : "light");
        shot.save(artifactPath(name));
        qInfo().noquote() << "picture:" << artifactPath(name);

        // The cut-off strip on the left is darkened; the kept middle is not.
        const QRectF picture = _crop->preview()->pictureRect();
        const QPoint origin = _crop->preview()->mapTo(&_host->surface, QPoint(0, 0));
        // An eighth of the way in lies inside the cut-off quarter. Both points sit at half height,
        // below the top cut, so only the left margin affects them.
        const QPointF cut = origin + picture.topLeft() + QPointF(picture.width() / 8, picture.height() / 2);
        const QPointF kept = origin + picture.center();
        // Grabs are in device pixels, so logical points are scaled by this ratio before sampling.
        const qreal dpr = shot.devicePixelRatio();
        // Only the left margin is reset; the top stays the same, so the two grabs differ only by
        // the left strip.
        const QImage plain = [&] {
            type(CropEdge::left, QStringLiteral("0"));
            settle(100);
            return _host->surface.grab().toImage();
        }();
        QVERIFY(shot.pixelColor((cut * dpr).toPoint()).lightness() <
                plain.pixelColor((cut * dpr).toPoint()).lightness());
        QVERIFY(colorsNear(shot.pixelColor((kept * dpr).toPoint()), plain.pixelColor((kept * dpr).toPoint()), 40));
    }
};

QTEST_MAIN(TestCropApp)
#include "test_crop_app.moc"
