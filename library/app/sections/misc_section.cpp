/*
 * Builds the panel for the extract-audio, icon, video-download and media-download tools, and runs
 * whichever one the shared app mode names. refresh rebuilds the view from the mode, the selection,
 * the audio choices and `_progress`, where -1.0 means no run. The tool dropdown changes the mode
 * through handleModeChanged, and the audio box animates in or out as extract audio comes or goes.
 * The action button and a misc-tagged retry both start `_performMiscOperation`, which calls the
 * matching Cli method, feeds progress through setProgress, writes failures to `errorMessages` and
 * finally sets `_progress` back to -1.0.
 */
#include "library/app/sections/misc_section.h"

#include "library/app/error_handler.h"
#include "library/app/main_drop/drop_section.h"
#include "library/app/sections/processing_state.h"
#include "library/elements/cli_aware_button.h"
#include "library/elements/glass_button.h"
#include "library/utils/async.h"
#include "library/utils/cli.h"
#include "library/utils/platform_exception.h"
#include "library/utils/utils.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int audioAnimationMs = 450;
} // namespace

// `_shownMode` starts as the current mode so the first refresh does not animate. The constructor
// sets the audio box's starting height itself.
MiscSection::MiscSection(QWidget *parent) : QWidget(parent), _shownMode(appMode())
{
    setObjectName(QStringLiteral("MiscSection"));
    setAccessibleName(QStringLiteral("Tools"));
    setAccessibleDescription(QStringLiteral("Extract audio, make icons and download from links"));

    auto *toolBox = new OptionBox(QStringLiteral("Tool"), this);
    QList<NativeDropdownItem> tools;
    // Modes without a display name are left out of the tool list. Each item's value is the mode as
    // an integer.
    for (AppMode mode : allAppModes()) {
        if (!modeInfo(mode).displayName.isEmpty())
            tools.append({modeInfo(mode).displayName, qint64(mode)});
    }
    _toolRow = addDropdownRow(toolBox, QStringLiteral("Select tool"), QStringLiteral("Which tool works on the selection"),
                              tools, qint64(appMode().value()), [](const engine::Value &value) {
                                  if (!engine::isInt(value))
                                      return;
                                  const auto mode = AppMode(value.toLongLong());
                                  // Choosing the current tool again keeps it (a repeated mode would close the panel).
                                  if (mode != appMode().value())
                                      runDetached(handleModeChanged(mode), QStringLiteral("handleModeChanged"));
                              });

    _audioBox = new OptionBox(QStringLiteral("Audio options"), this);
    QList<NativeDropdownItem> formats;
    // Format items carry their index into `audioFormats::all()`. The starting value 0 is replaced
    // by the index of `_audioFormat` on the first refresh.
    for (qsizetype i = 0; i < audioFormats::all().size(); ++i)
        formats.append({audioFormats::all()[i].extension.toUpper(), qint64(i)});
    _formatRow = addDropdownRow(_audioBox, QStringLiteral("Output Format"), QStringLiteral("The kind of audio file to write"),
                                formats, qint64(0), [this](const engine::Value &value) {
                                    const qint64 index = value.toLongLong();
                                    // A non-integer or out-of-range index is ignored, and the
                                    // current format stays.
                                    if (engine::isInt(value) && index >= 0 && index < audioFormats::all().size())
                                        setAudioFormat(audioFormats::all()[index]);
                                });
    QList<NativeDropdownItem> rates;
    // Rate items carry the rate itself as their value, so a rate of 48000 would show as "48000Hz"
    // and be passed to setSampleRate unchanged.
    for (int rate : audioFormats::sampleRates())
        rates.append({QString::number(rate) + QStringLiteral("Hz"), qint64(rate)});
    _rateRow = addDropdownRow(_audioBox, QStringLiteral("Sample Rate"), QStringLiteral("Samples per second of the audio"),
                              rates, qint64(_sampleRate), [this](const engine::Value &value) {
                                  if (engine::isInt(value))
                                      setSampleRate(int(value.toLongLong()));
                              });
    // The box grows and shrinks as extract audio comes and goes.
    _audioAnimation = new QVariantAnimation(this);
    _audioAnimation->setDuration(audioAnimationMs);
    _audioAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step caps the box's height. Once the height reaches 0 the box is hidden, so a
    // collapsed box takes no room in the layout.
    connect(_audioAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _audioBox->setMaximumHeight(value.toInt());
        _audioBox->setVisible(value.toInt() > 0);
    });
    const bool audio = appMode() == AppMode::extractAudio;
    _audioBox->setMaximumHeight(audio ? QWIDGETSIZE_MAX : 0);
    _audioBox->setVisible(audio);

    _progressRow = new QWidget(this);
    _progressRow->setObjectName(QStringLiteral("miscProgressRow"));
    auto *progressLayout = new QVBoxLayout(_progressRow);
    progressLayout->setContentsMargins(0, 4, 0, 4);
    progressLayout->setSpacing(4);
    _progressBar = new QProgressBar(_progressRow);
    // The range counts hundredths of a percent. Progress 0.4567 becomes 45.67 percent in refresh,
    // which sets the bar to 4567 and the text to "45.67%".
    _progressBar->setRange(0, 10000);
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(6);
    _progressBar->setAccessibleName(QStringLiteral("Progress"));
    _progressBar->setAccessibleDescription(QStringLiteral("How much of the work is done"));
    auto *progressLine = new QHBoxLayout;
    _progressText = optionLabel(QString(), _progressRow);
    _progressText->setObjectName(QStringLiteral("miscProgressText"));
    _progressText->setAccessibleName(QStringLiteral("Processing"));
    _cancel = new GlassButton(QString(), QStringLiteral("Cancel"), [this] { cancel(); }, GlassButton::Look(),
                              _progressRow);
    _cancel->setObjectName(QStringLiteral("cancelMiscButton"));
    _cancel->setAccessibleName(QStringLiteral("Cancel"));
    _cancel->setAccessibleDescription(QStringLiteral("Stop the running tool now"));
    _cancel->setToolTip(_cancel->accessibleDescription());
    _cancel->setFocusPolicy(Qt::StrongFocus);
    progressLine->addWidget(_progressText);
    progressLine->addStretch(1);
    progressLine->addWidget(_cancel);
    progressLayout->addWidget(_progressBar);
    progressLayout->addLayout(progressLine);

    // The button reads the mode at click time, so the run and its task name follow whichever tool
    // is shown then.
    _action = new CliAwareButton(requiredTools(appMode()),
                                 [this] { runDetached(_performMiscOperation(), modeInfo(appMode()).displayName); },
                                 modeInfo(appMode()).displayName, true);
    _action->setObjectName(QStringLiteral("miscActionButton"));
    _action->setFocusPolicy(Qt::StrongFocus);

    _errorHandler = new ErrorHandler(errorMessages(), QString::fromLatin1(retryTags::misc), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Adding the shared shelf here reparents it, as QLayout does, taking it from any panel that
    // held it before.
    layout->addWidget(&DropSection::shared(), 1);
    layout->addWidget(toolBox);
    layout->addWidget(_audioBox);
    layout->addWidget(_progressRow);
    layout->addWidget(_action);
    layout->addWidget(_errorHandler);

    _modeListener = appMode().addListener([this] { refresh(); });
    _selectionListener = selectedItems().addListener([this] { refresh(); });
    _retryListener = retryTrigger().addListener([this] { onRetry(); });
    refresh();
}

MiscSection::~MiscSection()
{
    appMode().removeListener(_modeListener);
    selectedItems().removeListener(_selectionListener);
    retryTrigger().removeListener(_retryListener);
}

bool MiscSection::servesMode(AppMode mode)
{
    return mode == AppMode::extractAudio || mode == AppMode::convertToIco || mode == AppMode::downloadVideo ||
           mode == AppMode::downloadMedia;
}

QStringList MiscSection::requiredTools(AppMode mode)
{
    switch (mode) {
    case AppMode::extractAudio:
        return {QStringLiteral("ffmpeg")};
    case AppMode::convertToIco:
        return {QStringLiteral("imagemagick")};
    case AppMode::downloadVideo:
        return {QStringLiteral("yt-dlp")};
    case AppMode::downloadMedia:
        return {QStringLiteral("gallery-dl")};
    default:
        return {};
    }
}

QString MiscSection::failurePrefix(AppMode mode)
{
    switch (mode) {
    case AppMode::extractAudio:
        return QStringLiteral("Audio extraction");
    case AppMode::convertToIco:
        return QStringLiteral("Icon conversion");
    case AppMode::downloadVideo:
        return QStringLiteral("Video download");
    case AppMode::downloadMedia:
        return QStringLiteral("Media download");
    default:
        return modeInfo(mode).name;
    }
}

bool MiscSection::hasWork(AppMode mode, const QStringList &selection)
{
    // An empty selection gives false, so the action stays disabled.
    return std::any_of(selection.cbegin(), selection.cend(),
                       [mode](const QString &item) { return isFileCompatible(mode, item); });
}

void MiscSection::setAudioFormat(const AudioFormat &format)
{
    _audioFormat = format;
    refresh();
}

void MiscSection::setSampleRate(int rate)
{
    _sampleRate = rate;
    refresh();
}

void MiscSection::refresh()
{
    const AppMode mode = appMode();
    if (!servesMode(mode))
        return; // the panel is about to go
    const QString name = modeInfo(mode).displayName;
    _toolRow.button->setValue(qint64(mode));
    _toolRow.face->setText(name);
    // Animates only when the mode differs from the one last shown, so refreshes caused by progress
    // or selection changes leave a running animation alone.
    if (mode != _shownMode) {
        showAudioOptions(mode == AppMode::extractAudio);
        _shownMode = mode;
    }
    const qint64 formatIndex = audioFormats::all().indexOf(_audioFormat);
    _formatRow.button->setValue(formatIndex);
    _formatRow.face->setText(_audioFormat.extension.toUpper());
    _rateRow.button->setValue(qint64(_sampleRate));
    _rateRow.face->setText(QString::number(_sampleRate) + QStringLiteral("Hz"));

    // setProgress receives exactly -1.0 to end a run, so the exact comparison holds. Any other
    // value, 0.0 included, means a run is going on.
    const bool working = _progress != -1.0;
    _progressRow->setVisible(working);
    const double percent = qBound(0.0, _progress, 1.0) * 100.0;
    _progressBar->setValue(qRound(percent * 100));
    _progressText->setText(QStringLiteral("Processing: ") + QString::number(percent, 'f', 2) + QStringLiteral("%"));
    _action->setVisible(!working);
    _action->setChild(name);
    _action->setAccessibleName(name);
    _action->setAccessibleDescription(QStringLiteral("Run ") + name + QStringLiteral(" on the selection"));
    _action->setRequiredTools(requiredTools(mode));
    // The action is disabled while no selected item is compatible with the mode.
    _action->setActionDisabled(!hasWork(mode, selectedItems().value().toList()));
}

void MiscSection::showAudioOptions(bool shown)
{
    // The animation starts from the box's present height, capped at its full size, or from 0 if
    // the box is hidden. This way a mode switch in mid-animation reverses from where the box is
    // instead of jumping.
    const int full = _audioBox->sizeHint().height();
    const int from = _audioBox->isVisible() ? qMin(_audioBox->height(), full) : 0;
    _audioAnimation->stop();
    _audioAnimation->setStartValue(from);
    _audioAnimation->setEndValue(shown ? full : 0);
    // The box is made visible before the animation starts, so growth from 0 can be seen;
    // valueChanged hides it again when the end value is 0.
    _audioBox->setVisible(true);
    _audioAnimation->start();
}

void MiscSection::setProgress(double progress)
{
    _progress = progress;
    refresh();
}

QCoro::Task<> MiscSection::_performMiscOperation()
{
    // The mode and selection are read once, at the start. If nothing compatible is selected, the
    // run ends before the progress row appears.
    const AppMode mode = appMode();
    const QStringList selection = selectedItems().value().toList();
    if (selection.isEmpty() || !hasWork(mode, selection))
        co_return;
    setProgress(0.0);
    // The panel can be destroyed while the Cli call is awaited, for example when the mode changes,
    // so every use after a suspension goes through this guarded pointer.
    QPointer<MiscSection> self(this);
    // Built before the co_await: GCC 12 destroys a lambda made inside a co_await expression twice.
    const Cli::ProgressListener onProgress = [self](double value) {
        // Once cancel has set -1.0, late progress reports are dropped, so they cannot bring the
        // progress row back.
        if (self && self->_progress != -1.0)
            self->setProgress(value);
    };
    // The audio settings are copied into the coroutine frame, so the run uses the choices made
    // when it started.
    const AudioFormat format = _audioFormat;
    const int rate = _sampleRate;
    try {
        switch (mode) {
        case AppMode::extractAudio:
            co_await cli().extractAudio(selection, format, onProgress, rate);
            break;
        case AppMode::convertToIco:
            // The icon and download tools are given only the first selected item.
            co_await cli().convertToIco(selection.first());
            break;
        case AppMode::downloadVideo:
            co_await cli().downloadVideo(selection.first(), onProgress);
            break;
        case AppMode::downloadMedia:
            co_await cli().downloadMedia(selection.first(), onProgress);
            break;
        default:
            break;
        }
    } catch (const RunError &error) {
        // A run the user stopped is no failure to report.
        if (!error.cancelled)
            errorMessages() = QStringList{failurePrefix(mode) + QStringLiteral(" failed: ") + errorText(error)};
    } catch (const std::exception &error) {
        // Any other exception is reported the same way. In both handlers the message list is
        // replaced, so only this failure is shown.
        errorMessages() = QStringList{failurePrefix(mode) + QStringLiteral(" failed: ") + errorText(error)};
    }
    // Runs after success and failure alike, hiding the progress row and showing the action again.
    if (self)
        self->setProgress(-1.0);
}

void MiscSection::cancel()
{
    // `_progress` is set to -1.0 before the Cli is stopped, so progress reports that arrive while
    // it stops are ignored by the listener.
    setProgress(-1.0);
    cli().cancel();
}

void MiscSection::onRetry()
{
    if (retryTrigger().value() != QString::fromLatin1(retryTags::misc))
        return;
    // The trigger is cleared before the rerun, so the request is used once. The rerun reads the
    // current mode and selection, which may differ from the failed run's.
    retryTrigger() = std::nullopt;
    runDetached(_performMiscOperation(), QStringLiteral("retry"));
}
