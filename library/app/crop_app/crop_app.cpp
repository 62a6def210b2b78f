/*
 * `CropApp` is the crop screen. It shows one selected image or video at a time in a `CropPreview`,
 * with four `CropField`s for the margins, Previous and Next when two or more files are selected,
 * and a play button and seek slider once a video is ready. It opens when `isCropApp` becomes true
 * and takes the image and video files from `selectedItems`. For each file shown, it loads the
 * stored margins from `cropData` and snapshots the whole map. Every field edit writes that file's
 * margins and media size into `cropData` at once. Cancel restores the snapshot taken when the
 * current file was shown, while Apply keeps the edits; both clear `isCropApp` and show the panel
 * again.
 */
#include "library/app/crop_app/crop_app.h"

#include "library/app/crop_app/crop_field.h"
#include "library/app/crop_app/crop_preview.h"
#include "library/elements/appearance.h"
#include "library/elements/icons.h"
#include "library/elements/native_tooltip.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/drop_channel.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/utils.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// This height is both the top margin of the layout and the height of the band that drags the
// window in `mouseMoveEvent`.
constexpr int dragStripHeight = 36;

QToolButton *iconButton(const QString &icon, const QString &name, const QString &description, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // The icon is tinted with the label colour once here; `refreshIcons` tints it again after
    // palette changes.
    button->setIcon(QIcon(icons::pixmap(icon, 16, labelColor(), parent->devicePixelRatioF())));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(name);
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    return button;
}

QPushButton *textButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

CropApp::CropApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CropApp"));
    setAccessibleName(QStringLiteral("Crop"));
    setMouseTracking(true);

    _closeButton = iconButton(QStringLiteral("x"), QStringLiteral("Close"), QStringLiteral("Close the cropper"),
                              this);
    // The close button sits outside the layout at a fixed position; the `raise` at the end of the
    // constructor keeps it above the column's widgets.
    _closeButton->move(10, 10);
    connect(_closeButton, &QToolButton::clicked, this, &CropApp::cancel);

    _preview = new CropPreview(this);
    // The dimensions text and the fields' maxima depend on the media size, so a new size triggers
    // `refresh`.
    connect(_preview, &CropPreview::mediaSizeChanged, this, &CropApp::refresh);
    connect(_preview, &CropPreview::videoReadyChanged, this, &CropApp::refreshVideoControls);

    _stepRow = new QWidget(this);
    _previousButton = textButton(QStringLiteral("Previous"), _stepRow);
    _position = new QLabel(_stepRow);
    _nextButton = textButton(QStringLiteral("Next"), _stepRow);
    connect(_previousButton, &QPushButton::clicked, this, &CropApp::showPrevious);
    connect(_nextButton, &QPushButton::clicked, this, &CropApp::showNext);
    auto *stepLayout = new QHBoxLayout(_stepRow);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->addStretch();
    stepLayout->addWidget(_previousButton);
    stepLayout->addWidget(_position);
    stepLayout->addWidget(_nextButton);
    stepLayout->addStretch();

    _videoRow = new QWidget(this);
    _playButton = iconButton(QStringLiteral("play"), QStringLiteral("Play"), QStringLiteral("Play the video"),
                             _videoRow);
    _seekSlider = new QSlider(Qt::Horizontal, _videoRow);
    _seekSlider->setAccessibleName(QStringLiteral("Position"));
    _seekSlider->setAccessibleDescription(QStringLiteral("Where the video is, in milliseconds"));
    _seekSlider->setFocusPolicy(Qt::StrongFocus);
    connect(_playButton, &QToolButton::clicked, this, [this] {
        // Images have no player, so the button does nothing for them.
        if (QMediaPlayer *player = _preview->player()) {
            if (player->playbackState() == QMediaPlayer::PlayingState)
                player->pause();
            else
                player->play();
        }
    });
    // Dragging, clicking beside the knob and the arrow keys all end up here.
    connect(_seekSlider, &QSlider::actionTriggered, this, [this] {
        // `sliderPosition` is read because `actionTriggered` fires before the slider's value is
        // updated.
        if (QMediaPlayer *player = _preview->player())
            player->setPosition(_seekSlider->sliderPosition());
    });
    auto *videoLayout = new QHBoxLayout(_videoRow);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    videoLayout->addWidget(_playButton);
    videoLayout->addWidget(_seekSlider, 1);

    _mediaLabel = new QLabel;
    // The label reaches the layout through its tooltip wrapper, which is the widget added to the
    // column.
    _mediaTooltip = new NativeTooltip(_mediaLabel, QString(), this);
    _dimensionsLabel = new QLabel(this);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->addStretch();
    for (CropEdge edge : allCropEdges) {
        // Each field computes its maximum when asked, from the current margins and media size.
        auto *field = new CropField(edge, [this, edge] { return maxValue(edge); }, this);
        // An edit is stored in `cropData` immediately and then reflected in the labels and the
        // preview.
        connect(field, &CropField::edited, this, [this] {
            updateCropData();
            refresh();
        });
        // `_fields` is indexed by the edge's integer value, the same index `setUpCurrentFile` uses
        // for its `values` array.
        _fields[static_cast<int>(edge)] = field;
        fieldRow->addWidget(field);
    }
    fieldRow->addStretch();

    _cancelButton = textButton(QStringLiteral("Cancel"), this);
    _applyButton = textButton(QStringLiteral("Apply"), this);
    _applyButton->setDefault(true);
    connect(_cancelButton, &QPushButton::clicked, this, &CropApp::cancel);
    connect(_applyButton, &QPushButton::clicked, this, &CropApp::apply);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(_cancelButton);
    buttonRow->addWidget(_applyButton);

    auto *column = new QVBoxLayout(this);
    // The top margin leaves the drag strip free of controls.
    column->setContentsMargins(24, dragStripHeight, 24, 20);
    column->setSpacing(10);
    column->addWidget(_preview, 1);
    column->addWidget(_stepRow);
    column->addWidget(_videoRow);
    column->addWidget(_mediaTooltip, 0, Qt::AlignHCenter);
    column->addWidget(_dimensionsLabel, 0, Qt::AlignHCenter);
    column->addLayout(fieldRow);
    column->addLayout(buttonRow);
    _closeButton->raise();

    // Turning on opens the current selection; turning off drops the loaded media.
    _cropListener = isCropApp().addListener([this] {
        if (isCropApp())
            open();
        else
            _preview->clear();
    });
    // With no files yet, this hides the step row, the dimensions and the video row.
    refresh();
    refreshVideoControls();
}

CropApp::~CropApp()
{
    isCropApp().removeListener(_cropListener);
}

void CropApp::open()
{
    // Only image and video paths are kept, and stepping starts again at the first file.
    _files = filterItems(selectedItems().value(),
                         [](const QString &path) { return isImageFile(path) || isVideoFile(path); });
    _index = 0;
    setUpCurrentFile();
}

void CropApp::setUpCurrentFile()
{
    // With nothing to crop, the path and snapshot are cleared, so a later Cancel only logs that
    // nothing changed.
    if (_files.isEmpty()) {
        _currentPath.clear();
        _snapshot.reset();
        _preview->clear();
        refresh();
        return;
    }
    _currentPath = _files.at(_index);
    // The map is copied before the fields are set, so Cancel can restore the state it had when
    // this file was shown.
    _snapshot = cropData().value();
    const auto stored = cropData().value().find(_currentPath);
    const bool known = stored != cropData().value().end();
    // A file with no stored entry starts with all four margins at 0.
    const int values[4] = {known ? stored->left : 0, known ? stored->right : 0, known ? stored->top : 0,
                           known ? stored->bottom : 0};
    for (CropEdge edge : allCropEdges)
        field(edge)->setValue(values[static_cast<int>(edge)]);
    // The media size may become known only later, through `mediaSizeChanged`, which calls
    // `refresh` again.
    _preview->load(_currentPath, isVideoFile(_currentPath));
    refresh();
    refreshVideoControls();
}

CropMargins CropApp::margins() const
{
    CropMargins result;
    for (CropEdge edge : allCropEdges)
        result[edge] = field(edge)->value();
    return result;
}

std::optional<int> CropApp::maxValue(CropEdge edge) const
{
    return cropMaxValue(edge, margins(), _preview->mediaSize());
}

void CropApp::updateCropData()
{
    const auto size = _preview->mediaSize();
    // Nothing is written without a file or a known media size; the stored width and height are the
    // media's full size.
    if (_currentPath.isEmpty() || !size)
        return;
    const CropMargins m = margins();
    CropDataMap next = cropData().value();
    next.insert(_currentPath, CropValues{m[CropEdge::left], m[CropEdge::right], m[CropEdge::top],
                                         m[CropEdge::bottom], size->width(), size->height()});
    // The map is replaced as a whole rather than edited in place.
    cropData() = next;
}

void CropApp::apply()
{
    // Without a file or a media size, Apply does nothing and the screen stays open.
    if (_currentPath.isEmpty() || !_preview->mediaSize())
        return;
    updateCropData();
    _snapshot.reset();
    close();
}

void CropApp::cancel()
{
    if (_snapshot) {
        QString text;
        // Each entry is logged as "path: values", joined by ", ".
        for (auto it = _snapshot->cbegin(); it != _snapshot->cend(); ++it)
            text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + it.key() + QStringLiteral(": ") +
                    it.value().toString();
        qDebug().noquote() << QStringLiteral("Restoring initial crop data: {") + text + QStringLiteral("}");
        cropData() = *_snapshot;
    } else {
        qDebug().noquote() << "Crop data not changed";
    }
    _snapshot.reset();
    close();
}

void CropApp::close()
{
    // Clearing the flag runs the listener, which clears the preview; showing the panel then runs
    // detached.
    isCropApp() = false;
    runDetached(showApp(), QStringLiteral("Showing the panel after cropping"));
}

void CropApp::showPrevious()
{
    // At the first file Previous does nothing, and at the last Next does nothing.
    if (_index <= 0)
        return;
    --_index;
    setUpCurrentFile();
}

void CropApp::showNext()
{
    if (_index + 1 >= _files.size())
        return;
    ++_index;
    setUpCurrentFile();
}

void CropApp::refresh()
{
    const int count = int(_files.size());
    // The step row shows only for two or more files. At index 0 of 3 the position reads "1 / 3",
    // with Previous disabled.
    _stepRow->setVisible(count >= 2);
    _previousButton->setEnabled(_index > 0);
    _nextButton->setEnabled(_index + 1 < count);
    _position->setText(QStringLiteral("%1 / %2").arg(_index + 1).arg(count));

    const QString name = QFileInfo(_currentPath).fileName();
    _mediaLabel->setText(QStringLiteral("Media: ") + name);
    _mediaLabel->setAccessibleName(_mediaLabel->text());
    _mediaLabel->setAccessibleDescription(_currentPath);
    _mediaTooltip->setText(_currentPath);

    const auto size = _preview->mediaSize();
    _dimensionsLabel->setVisible(size.has_value());
    if (size) {
        const QSize cropped = margins().croppedSize(*size);
        // For a 1920×1080 image, this reads "Dimensions: 1920×1080 →" followed by the size
        // `croppedSize` returns for the current margins.
        _dimensionsLabel->setText(QStringLiteral("Dimensions: %1×%2 → %3×%4")
                                      .arg(size->width())
                                      .arg(size->height())
                                      .arg(cropped.width())
                                      .arg(cropped.height()));
    }
    _preview->setMargins(margins());
}

void CropApp::refreshVideoControls()
{
    QMediaPlayer *player = _preview->player();
    // The controls need both a player and a video the preview reports as ready; otherwise the row
    // is hidden.
    const bool ready = player && _preview->isVideoReady();
    _videoRow->setVisible(ready);
    if (!ready)
        return;
    // Connected once per player: a new file brings a new player.
    if (player->property("cropControlsConnected").toBool())
        return;
    // The flag is stored on the player object itself, so a player made for a new file has no flag
    // and gets its own connections.
    player->setProperty("cropControlsConnected", true);
    // The duration is in milliseconds and is narrowed to `int` for the slider's range.
    _seekSlider->setRange(0, int(player->duration()));
    connect(player, &QMediaPlayer::durationChanged, _seekSlider,
            [this](qint64 duration) { _seekSlider->setRange(0, int(duration)); });
    connect(player, &QMediaPlayer::positionChanged, _seekSlider, [this](qint64 position) {
        // While the user holds the knob, playback updates do not move the slider.
        if (!_seekSlider->isSliderDown())
            _seekSlider->setValue(int(position));
    });
    connect(player, &QMediaPlayer::playbackStateChanged, _playButton, [this](QMediaPlayer::PlaybackState state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        _playButton->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        _playButton->setAccessibleDescription(playing ? QStringLiteral("Pause the video")
                                                      : QStringLiteral("Play the video"));
        _playButton->setToolTip(_playButton->accessibleDescription());
        // Swaps the play and pause icons to match the new state.
        refreshIcons();
    });
}

void CropApp::refreshIcons()
{
    const bool playing = _preview->player() && _preview->player()->playbackState() == QMediaPlayer::PlayingState;
    const auto tinted = [this](const QString &name) {
        return QIcon(icons::pixmap(name, 16, labelColor(), devicePixelRatioF()));
    };
    _closeButton->setIcon(tinted(QStringLiteral("x")));
    _playButton->setIcon(tinted(playing ? QStringLiteral("pause") : QStringLiteral("play")));
}

void CropApp::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change, such as a switch of appearance, re-tints the icons with the new label
    // colour.
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
}

void CropApp::paintEvent(QPaintEvent *)
{
    // Covers the drop screen, which stays in place underneath.
    QPainter painter(this);
    // The fill is opaque, so nothing underneath shows through.
    painter.fillRect(rect(), isDarkAppearance() ? QColor(30, 30, 32) : QColor(246, 246, 246));
}

// Any held button with the pointer above y = 36 starts a window drag, on each move event that
// matches.
void CropApp::mouseMoveEvent(QMouseEvent *event)
{
    // The strip across the top moves the window, as the drop screen's background does.
    if (event->buttons() != Qt::NoButton && event->position().y() < dragStripHeight)
        runDetached(dropChannel().startDragging(), QStringLiteral("startDragging"));
}
