#pragma once

#include "library/app/crop_app/crop_margins.h"
#include "library/app/sections/processing_state.h"
#include "library/utils/observable.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class CropField;
class CropPreview;
class NativeTooltip;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// The full-window screen where the margins to cut off each selected image and video are chosen before
// minifying. It shows while `isCropApp` is true, steps through the files one at a time and keeps the margins per
// file in `cropData`. Apply keeps what was set; Cancel undoes what changed since the current file was set up.
class CropApp : public QWidget
{
    Q_OBJECT
public:
    explicit CropApp(QWidget *parent = nullptr);
    ~CropApp() override;

    const QStringList &files() const { return _files; }
    int index() const { return _index; }
    CropField *field(CropEdge edge) const { return _fields[static_cast<int>(edge)]; }
    CropPreview *preview() const { return _preview; }

    void apply();
    void cancel();
    void showPrevious();
    void showNext();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void open();
    void setUpCurrentFile();
    void updateCropData();
    void close();
    CropMargins margins() const;
    std::optional<int> maxValue(CropEdge edge) const;
    void refresh();
    void refreshVideoControls();
    void refreshIcons();

    QStringList _files;
    int _index = 0;
    QString _currentPath;
    std::optional<CropDataMap> _snapshot;

    QToolButton *_closeButton;
    CropPreview *_preview;
    QWidget *_stepRow;
    QPushButton *_previousButton;
    QLabel *_position;
    QPushButton *_nextButton;
    QWidget *_videoRow;
    QToolButton *_playButton;
    QSlider *_seekSlider;
    QLabel *_mediaLabel;
    NativeTooltip *_mediaTooltip;
    QLabel *_dimensionsLabel;
    std::array<CropField *, 4> _fields{};
    QPushButton *_cancelButton;
    QPushButton *_applyButton;

    ListenerId _cropListener;
};
