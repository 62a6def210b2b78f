#pragma once

#include "library/app/sections/minify_options.h"
#include "library/utils/observable.h"

#include <QWidget>

class CliAwareButton;
class ErrorHandler;
class FrameRateField;
class GlassButton;
class NativeDropdownButton;
class OptionBox;
class QLabel;
class QProgressBar;

// The minify mode's panel: the shelf, then the options for the kinds of media selected (a video box, an image
// box), the crop row, and at the bottom "Compress" or, while a run goes on, its progress and "Cancel". Failures
// of a run are shown by the error presenter it holds; "Retry All" runs again over what is pinned then.
class MinifySection : public QWidget
{
    Q_OBJECT
public:
    explicit MinifySection(QWidget *parent = nullptr);
    ~MinifySection() override;

    const MinifyOptions &options() const { return _options; }
    void setOptions(const MinifyOptions &options);

    // "Compress": logs the choices and starts `minifyFiles` without waiting for it.
    void compress();

    // The pieces, for tests and the accessibility tree.
    QWidget *videoBox() const { return _videoBox; }
    QWidget *imageBox() const { return _imageBox; }
    QWidget *cropRow() const { return _cropRow; }
    QWidget *progressRow() const { return _progressRow; }
    CliAwareButton *compressButton() const { return _compress; }
    GlassButton *cancelButton() const { return _cancel; }
    GlassButton *cropButton() const { return _openCropper; }
    QProgressBar *progressBar() const { return _progress; }
    QLabel *progressText() const { return _progressText; }
    FrameRateField *frameRateField() const { return _frameRate; }
    NativeDropdownButton *dropdown(const QString &name) const;
    QWidget *optionRow(const QString &name) const;

    // The tools the pinned items need, for the availability-aware button.
    static QStringList requiredTools(const QStringList &pinned, VideoFormat videoFormat);

private:
    struct Dropdown;
    template<typename Enum>
    void addDropdown(OptionBox *box, const QString &name, const QString &description,
                     const QList<OptionChoice<Enum>> &choices, Enum MinifyOptions::*field);
    void refresh();
    void onRetry();

    MinifyOptions _options;
    QList<Dropdown *> _dropdowns;
    QWidget *_videoBox;
    QWidget *_imageBox;
    QWidget *_cropRow;
    GlassButton *_openCropper;
    FrameRateField *_frameRate;
    QWidget *_progressRow;
    QProgressBar *_progress;
    QLabel *_progressText;
    GlassButton *_cancel;
    CliAwareButton *_compress;
    ErrorHandler *_errorHandler;
    QList<std::pair<Observable<bool> *, ListenerId>> _boolListeners;
    ListenerId _itemsListener, _selectionListener, _processedListener, _totalListener, _progressListener,
        _retryListener;
};
