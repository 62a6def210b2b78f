#pragma once

#include "library/state.h"

#include <QVariantAnimation>
#include <QWidget>

// The handle at the top of the panel: full width and label colour while the panel is hovered, squeezed to half
// its width and faint otherwise, offset by the mode.
class GrabHandle : public QWidget
{
    Q_OBJECT
public:
    static constexpr int height = 9;
    static constexpr int iconSize = 24;

    explicit GrabHandle(QWidget *parent = nullptr);

    void setHovered(bool hovered);
    void setMode(AppMode mode);
    bool isHovered() const { return _hovered; }

    // Where the handle is drawn now, in this widget's coordinates (for tests and painting).
    QRectF handleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _hovered = false;
    AppMode _mode = AppMode::panel;
    qreal _progress = 0; // 0 not hovered, 1 hovered, animated between
    QVariantAnimation _animation;
};
