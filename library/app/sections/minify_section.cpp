/*
 * Builds the minify panel and keeps it in step with shared observables: the pinned items, the
 * selection, the run counters and the in-progress flag call refresh through listeners added in the
 * constructor and removed in the destructor. The retry trigger calls onRetry. Choices live in
 * `_options`. Each dropdown writes its field and calls refresh, which pushes `_options` back into
 * every dropdown through its sync closure. Compress and retry both hand a copy of `_options` to
 * the detached `minifyFiles` run.
 */
#include "library/app/sections/minify_section.h"

#include "library/app/error_handler.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/sections/frame_rate_field.h"
#include "library/app/sections/minify_run.h"
#include "library/app/sections/option_box.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/appearance.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/elements/native_dropdown_button.h"
#include "library/state.h"
#include "library/utils/async.h"
#include "library/utils/handle_menu_item.h"
#include "library/utils/logger.h"
#include "library/utils/utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

// One registered dropdown, with the name that dropdown and optionRow look it up by. addDropdown
// allocates it on the heap and `_dropdowns` holds it. The destructor frees it with qDeleteAll,
// since it is a plain struct rather than a QObject.
struct MinifySection::Dropdown {
    QString name;
    QWidget *row;
    NativeDropdownButton *button;
    QLabel *face;
    std::function<void()> sync; // shows the panel's current choice
};

MinifySection::MinifySection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MinifySection"));
    setAccessibleName(QStringLiteral("Minify"));
    setAccessibleDescription(QStringLiteral("Make the pinned images and videos smaller"));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("minifyColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(8);
    // Adding the shared shelf to a layout reparents it, as QLayout does with any widget, so it
    // leaves whichever panel held it before.
    columnLayout->addWidget(&DropSection::shared());

    auto *videoBox = new OptionBox(QStringLiteral("Video options"));
    _videoBox = videoBox;
    // The names given here are the keys that dropdown and optionRow search. refresh looks up
    // "Video quality" and "GIF quality" and uses the result without checking it, so those two
    // names must stay registered.
    addDropdown(videoBox, QStringLiteral("Video quality"), QStringLiteral("How much quality the videos keep"),
                videoQualityChoices(), &MinifyOptions::videoQuality);
    addDropdown(videoBox, QStringLiteral("Video format"), QStringLiteral("The videos' new format, or a GIF"),
                videoFormatChoices(), &MinifyOptions::videoFormat);
    addDropdown(videoBox, QStringLiteral("Video size"), QStringLiteral("The videos' new size"),
                videoDownscaleChoices(), &MinifyOptions::videoDownscale);
    addDropdown(videoBox, QStringLiteral("GIF quality"), QStringLiteral("How much quality the GIFs keep"),
                gifQualityChoices(), &MinifyOptions::gifQuality);
    // The field writes the rate into `_options` without a refresh, because nothing refresh shows
    // depends on it. No dropdown sync covers the rate either, so setOptions sets the field itself.
    _frameRate = new FrameRateField(_options.gifFrameRate, [this](int rate) { _options.gifFrameRate = rate; });
    videoBox->rows()->addWidget(_frameRate);
    columnLayout->addWidget(_videoBox);

    auto *imageBox = new OptionBox(QStringLiteral("Image options"));
    _imageBox = imageBox;
    addDropdown(imageBox, QStringLiteral("Image quality"), QStringLiteral("How much quality the images keep"),
                imageQualityChoices(), &MinifyOptions::imageQuality);
    addDropdown(imageBox, QStringLiteral("Image format"), QStringLiteral("The images' new format"),
                imageFormatChoices(), &MinifyOptions::imageFormat);
    addDropdown(imageBox, QStringLiteral("Image size"), QStringLiteral("The images' new size"),
                imageDownscaleChoices(), &MinifyOptions::imageDownscale);
    columnLayout->addWidget(_imageBox);

    auto *cropBox = new OptionBox(QStringLiteral("Crop Media"));
    _cropRow = cropBox;
    auto *cropLine = new QHBoxLayout;
    cropLine->addWidget(optionLabel(QStringLiteral("Crop Media"), _cropRow));
    cropLine->addStretch(1);
    GlassButton::Look cropLook;
    // The lambda captures nothing, so it does not depend on this panel outliving it. It sets the
    // crop-app flag and then starts showApp without awaiting it.
    _openCropper = new GlassButton(QString(), QStringLiteral("Open Cropper"), [] {
        isCropApp() = true;
        runDetached(showApp(), QStringLiteral("showApp"));
    }, cropLook, _cropRow);
    _openCropper->setObjectName(QStringLiteral("openCropperButton"));
    _openCropper->setAccessibleName(QStringLiteral("Open Cropper"));
    _openCropper->setAccessibleDescription(QStringLiteral("Choose how much to cut off each edge of the selected media"));
    _openCropper->setToolTip(_openCropper->accessibleDescription());
    _openCropper->setFocusPolicy(Qt::StrongFocus);
    cropLine->addWidget(_openCropper);
    cropBox->rows()->addLayout(cropLine);
    columnLayout->addWidget(_cropRow);
    columnLayout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("minifyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column);
    // The options inside take the keyboard, and the area scrolls to whichever has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(QStringLiteral("Minify options"));
    // Setting the widget turns its background on; the panel's backdrop shows through instead.
    column->setAutoFillBackground(false);

    _progressRow = new QWidget(this);
    _progressRow->setObjectName(QStringLiteral("minifyProgressRow"));
    auto *progressLayout = new QVBoxLayout(_progressRow);
    progressLayout->setContentsMargins(0, 4, 0, 4);
    progressLayout->setSpacing(4);
    _progress = new QProgressBar(_progressRow);
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    _progress->setAccessibleName(QStringLiteral("Minify progress"));
    _progress->setAccessibleDescription(QStringLiteral("How much of the run is done"));
    auto *progressLine = new QHBoxLayout;
    _progressText = optionLabel(QString(), _progressRow);
    _progressText->setObjectName(QStringLiteral("minifyProgressText"));
    _progressText->setAccessibleName(QStringLiteral("Files processed"));
    _cancel = new GlassButton(QString(), QStringLiteral("Cancel"), [] { cancelMinification(); }, GlassButton::Look(),
                              _progressRow);
    _cancel->setObjectName(QStringLiteral("cancelMinifyButton"));
    _cancel->setAccessibleName(QStringLiteral("Cancel"));
    _cancel->setAccessibleDescription(QStringLiteral("Stop minifying now; the remaining files are left as they are"));
    _cancel->setToolTip(_cancel->accessibleDescription());
    _cancel->setFocusPolicy(Qt::StrongFocus);
    progressLine->addWidget(_progressText);
    progressLine->addStretch(1);
    progressLine->addWidget(_cancel);
    progressLayout->addWidget(_progress);
    progressLayout->addLayout(progressLine);

    // The tools come from all pinned items, not the selection, so the button can warn about a
    // missing tool for anything pinned. refresh recomputes the list and hands it over only when it
    // changes.
    _compress = new CliAwareButton(requiredTools(items().value().toList(), _options.videoFormat),
                                   [this] { compress(); }, QStringLiteral("Compress"), true);
    _compress->setObjectName(QStringLiteral("compressButton"));
    _compress->setAccessibleName(QStringLiteral("Compress"));
    _compress->setAccessibleDescription(QStringLiteral("Make the pinned images and videos smaller"));
    _compress->setFocusPolicy(Qt::StrongFocus);

    // The presenter is tagged with `retryTags::minify`, the same value onRetry compares the retry
    // trigger against.
    _errorHandler = new ErrorHandler(errorMessages(), QString::fromLatin1(retryTags::minify), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(scroll, 1);
    layout->addWidget(_progressRow);
    layout->addWidget(_compress);
    layout->addWidget(_errorHandler);

    const auto refreshLater = [this] { refresh(); };
    // Every listener calls refresh directly, so a change to any of these observables rebuilds the
    // whole view.
    _itemsListener = items().addListener(refreshLater);
    _selectionListener = selectedItems().addListener(refreshLater);
    _processedListener = processedFiles().addListener(refreshLater);
    _totalListener = totalFiles().addListener(refreshLater);
    _progressListener = minifyOneFileProgress().addListener(refreshLater);
    _boolListeners.append({&minifyInProgress(), minifyInProgress().addListener(refreshLater)});
    _retryListener = retryTrigger().addListener([this] { onRetry(); });
    refresh();
}

MinifySection::~MinifySection()
{
    // Each listener captures this, so it must be removed before the panel goes; otherwise a later
    // change would call into a destroyed object.
    items().removeListener(_itemsListener);
    selectedItems().removeListener(_selectionListener);
    processedFiles().removeListener(_processedListener);
    totalFiles().removeListener(_totalListener);
    minifyOneFileProgress().removeListener(_progressListener);
    for (const auto &[value, id] : _boolListeners)
        value->removeListener(id);
    retryTrigger().removeListener(_retryListener);
    qDeleteAll(_dropdowns);
}

template<typename Enum>
void MinifySection::addDropdown(OptionBox *box, const QString &name, const QString &description,
                                const QList<OptionChoice<Enum>> &choices, Enum MinifyOptions::*field)
{
    QList<NativeDropdownItem> items;
    // Each item's value is its position in choices, not the enum value. The selection callback and
    // indexOf both translate through that position.
    for (int i = 0; i < choices.size(); ++i)
        items.append(NativeDropdownItem{choices[i].label, qint64(i)});
    // Maps an enum value back to its position. A value missing from choices falls back to 0, so
    // the first choice is shown rather than none.
    const auto indexOf = [choices](Enum value) {
        for (int i = 0; i < choices.size(); ++i) {
            if (choices[i].value == value)
                return qint64(i);
        }
        return qint64(0);
    };
    const auto [row, button, face] = addDropdownRow(
        box, name, description, items, indexOf(_options.*field), [this, choices, field](const engine::Value &value) {
            // The value arrives as a plain number, so it is checked against the bounds of choices
            // before indexing. A negative or out-of-range index is dropped and `_options` stays as
            // it was.
            const qint64 index = value.toLongLong();
            if (index < 0 || index >= choices.size())
                return;
            // Writing through the member pointer lets one template serve every option field. The
            // refresh that follows syncs all dropdowns and swaps the video-quality and GIF rows
            // when the video format changed.
            _options.*field = choices[int(index)].value;
            refresh();
        });

    // The record is created before sync is assigned, so the closure can capture its own record's
    // pointer. sync stays usable as long as the record lives.
    auto *dropdown = new Dropdown{name, row, button, face, {}};
    dropdown->sync = [this, dropdown, choices, field, indexOf] {
        const Enum value = _options.*field;
        dropdown->button->setValue(indexOf(value));
        dropdown->face->setText(labelOf(choices, value));
    };
    _dropdowns.append(dropdown);
}

NativeDropdownButton *MinifySection::dropdown(const QString &name) const
{
    // Searches in registration order. With a duplicate name, the first dropdown registered wins;
    // an unknown name gives nullptr.
    for (const Dropdown *dropdown : _dropdowns) {
        if (dropdown->name == name)
            return dropdown->button;
    }
    return nullptr;
}

QWidget *MinifySection::optionRow(const QString &name) const
{
    if (name == QStringLiteral("GIF framerate"))
        return _frameRate;
    for (const Dropdown *dropdown : _dropdowns) {
        if (dropdown->name == name)
            return dropdown->row;
    }
    return nullptr;
}

void MinifySection::setOptions(const MinifyOptions &options)
{
    _options = options;
    _frameRate->setRate(options.gifFrameRate);
    refresh();
}

QStringList MinifySection::requiredTools(const QStringList &pinned, VideoFormat videoFormat)
{
    QStringList tools;
    // For example, one pinned video and one pinned image with the GIF format give ffmpeg, gifski
    // and imagemagick, in that order. An empty list gives no tools.
    if (containsVideo(pinned)) {
        tools << QStringLiteral("ffmpeg");
        // The GIF is made by gifski; saying so here beats a failure per video later.
        if (videoFormat == VideoFormat::gif)
            tools << QStringLiteral("gifski");
    }
    if (containsImage(pinned))
        tools << QStringLiteral("imagemagick");
    return tools;
}

void MinifySection::refresh()
{
    // Box visibility and the Compress button's enabled state follow the selection, while the
    // required tools below follow all pinned items.
    const ItemSet &selection = selectedItems().value();
    const bool hasVideo = containsVideo(selection);
    const bool hasImage = containsImage(selection);
    const bool gif = _options.videoFormat == VideoFormat::gif;

    _videoBox->setVisible(hasVideo);
    _imageBox->setVisible(hasImage);
    _cropRow->setVisible(hasVideo || hasImage);
    optionRow(QStringLiteral("Video quality"))->setVisible(!gif);
    optionRow(QStringLiteral("GIF quality"))->setVisible(gif);
    _frameRate->setVisible(gif);
    for (Dropdown *dropdown : std::as_const(_dropdowns))
        dropdown->sync();

    const bool running = minifyInProgress();
    _progressRow->setVisible(running);
    _compress->setVisible(!running);
    const int total = totalFiles();
    // The current file's progress is added to the finished count as a part of a file. With 4
    // files, 1 done and the current one at 0.5, done is 1.5 and the bar shows int(37.5) = 37. With
    // a total of 0, the bar stays at 0 instead of dividing by zero.
    const double done = processedFiles() + minifyOneFileProgress();
    _progress->setValue(total > 0 ? int(qBound(0.0, done / total * 100.0, 100.0)) : 0);
    // The text counts only finished files. In the example above it reads "Processing: 1 / 4" while
    // the bar is partway into the second file.
    _progressText->setText(QStringLiteral("Processing: %1 / %2").arg(processedFiles().value()).arg(total));

    const QStringList tools = requiredTools(items().value().toList(), _options.videoFormat);
    // The last list given to the button is kept as a dynamic property and compared first, so
    // setRequiredTools runs only on a real change. Before the first set, the property reads as an
    // empty list.
    if (tools != _compress->property("requiredTools").toStringList()) {
        _compress->setProperty("requiredTools", tools);
        _compress->setRequiredTools(tools);
    }
    const bool disabled = !(hasVideo || hasImage);
    if (disabled != _compress->isActionDisabled())
        _compress->setActionDisabled(disabled);
}

void MinifySection::compress()
{
    logger().log(QStringLiteral("Minify button pressed"));
    // Compress works on everything pinned, not on the selection. With nothing pinned, it only logs
    // and returns without starting a run.
    const ItemSet &pinned = items().value();
    if (pinned.isEmpty()) {
        logger().log(QStringLiteral("Minify button pressed but items list is empty"));
        logger().log(QStringLiteral("Action aborted - no files to process"));
        return;
    }
    logger().log(QStringLiteral("Minify button pressed with %1 items").arg(pinned.size()));
    logger().log(QStringLiteral("Files breakdown:"));
    logger().log(QStringLiteral("- Video files: %1").arg(videoPaths(pinned).size()));
    logger().log(QStringLiteral("- Image files: %1").arg(imagePaths(pinned).size()));
    logger().log(QStringLiteral("Selected settings:"));
    logger().log(QStringLiteral("- Video quality: ") + labelOf(videoQualityChoices(), _options.videoQuality));
    logger().log(QStringLiteral("- Video format: ") + labelOf(videoFormatChoices(), _options.videoFormat));
    logger().log(QStringLiteral("- Image quality: ") + labelOf(imageQualityChoices(), _options.imageQuality));
    logger().log(QStringLiteral("- Image format: ") + labelOf(imageFormatChoices(), _options.imageFormat));
    logger().log(QStringLiteral("Starting minification process..."));
    // minifyFiles takes the options by value, so the run keeps the choices made at this moment
    // even if the dropdowns change while it goes on. runDetached lets this method return at once.
    runDetached(minifyFiles(_options), QStringLiteral("minifyFiles"));
}

void MinifySection::onRetry()
{
    // The retry trigger is shared between sections; only a trigger carrying the minify tag is
    // acted on here.
    if (retryTrigger().value() != QString::fromLatin1(retryTags::minify))
        return;
    // The trigger is cleared before the rerun, so the request is used once. The rerun reads the
    // current `_options` and whatever is pinned now, not what the failed run had.
    retryTrigger() = std::nullopt;
    runDetached(minifyFiles(_options), QStringLiteral("minifyFiles"));
}
