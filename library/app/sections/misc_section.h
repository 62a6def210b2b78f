#pragma once

#include "library/app/sections/option_box.h"
#include "library/state.h"
#include "library/utils/cli/audio_format.h"
#include "library/utils/observable.h"

#include <QCoroTask>
#include <QWidget>

class CliAwareButton;
class ErrorHandler;
class GlassButton;
class QProgressBar;
class QVariantAnimation;

// The panel of the four tool modes (extract audio, convert to ICO, download video, download media): the shelf,
// the tool selector, the audio options while extracting audio, and the current tool's button or, while it runs,
// its progress and "Cancel". One panel serves all four modes and follows the mode as it changes.
class MiscSection : public QWidget
{
    Q_OBJECT
public:
    explicit MiscSection(QWidget *parent = nullptr);
    ~MiscSection() override;

    const AudioFormat &audioFormat() const { return _audioFormat; }
    void setAudioFormat(const AudioFormat &format);
    int sampleRate() const { return _sampleRate; }
    void setSampleRate(int rate);
    // -1.0 while idle, else the fraction done.
    double progress() const { return _progress; }

    // The current mode's tool on the selection.
    QCoro::Task<> _performMiscOperation();

    NativeDropdownButton *toolDropdown() const { return _toolRow.button; }
    NativeDropdownButton *formatDropdown() const { return _formatRow.button; }
    NativeDropdownButton *rateDropdown() const { return _rateRow.button; }
    QWidget *audioOptions() const { return _audioBox; }
    QWidget *progressRow() const { return _progressRow; }
    QProgressBar *progressBar() const { return _progressBar; }
    QLabel *progressText() const { return _progressText; }
    GlassButton *cancelButton() const { return _cancel; }
    CliAwareButton *actionButton() const { return _action; }

    // The modes this panel serves, in mode order.
    static bool servesMode(AppMode mode);
    static QStringList requiredTools(AppMode mode);
    // "Audio extraction", "Icon conversion", "Video download", "Media download".
    static QString failurePrefix(AppMode mode);
    // Whether the action can run on the selection in `mode`.
    static bool hasWork(AppMode mode, const QStringList &selection);

private:
    void refresh();
    void showAudioOptions(bool shown);
    void setProgress(double progress);
    void cancel();
    void onRetry();

    AudioFormat _audioFormat = audioFormats::wav();
    int _sampleRate = audioFormats::defaultSampleRate;
    double _progress = -1.0;
    AppMode _shownMode;

    DropdownRow _toolRow;
    DropdownRow _formatRow;
    DropdownRow _rateRow;
    OptionBox *_audioBox;
    QVariantAnimation *_audioAnimation;
    QWidget *_progressRow;
    QProgressBar *_progressBar;
    QLabel *_progressText;
    GlassButton *_cancel;
    CliAwareButton *_action;
    ErrorHandler *_errorHandler;
    ListenerId _modeListener;
    ListenerId _selectionListener;
    ListenerId _retryListener;
};
