/*
 * Implements a frame-rate control that takes the rate either as typed digits or as a vertical drag
 * anywhere on the row. FrameRateDrag does the drag arithmetic. Both paths end in change(), the
 * only place that stores a new rate and calls onChanged, and it ignores a rate equal to the
 * current one. Typed text is committed on editingFinished and again on focus loss, and invalid
 * text is replaced with the stored rate.
 */
#include "library/app/sections/frame_rate_field.h"

#include "library/app/sections/minify_options.h"
#include "library/elements/appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include <cmath>

void FrameRateDrag::begin(int rate, double y)
{
    _startRate = rate;
    _startY = y;
}

// Scales the pointer's distance from the drag's start so that 400 points cover 60 frames: moving
// up 100 points from 24 gives 24 + 15 = 39. If the start plus the change would pass 60, or the
// current rate plus the change would fall below 1, the start is re-anchored at the current rate
// and pointer. Reversing direction then responds at once instead of first travelling back over the
// overshoot.
int FrameRateDrag::move(double y, int currentRate)
{
    const double range = MinifyOptions::maxFrameRate;
    double change = (_startY - y) * range / pointsForFullRange;
    if (_startRate + change > MinifyOptions::maxFrameRate || currentRate + change < MinifyOptions::minFrameRate) {
        _startRate = currentRate;
        _startY = y;
        change = 0;
    }
    // The result is clamped to 1–60 and rounded to the nearest whole rate, so 38.6 becomes 39.
    const double next = qBound(double(MinifyOptions::minFrameRate), _startRate + change, range);
    return int(std::lround(next));
}

FrameRateField::FrameRateField(int rate, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), _rate(rate), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("gifFrameRateRow"));
    setCursor(Qt::SizeVerCursor);
    setToolTip(QStringLiteral("Drag up or down to change the frame rate"));

    _title = new QLabel(QStringLiteral("GIF framerate"), this);
    _field = new QLineEdit(QString::number(rate), this);
    _field->setObjectName(QStringLiteral("gifFrameRateField"));
    _field->setPlaceholderText(QStringLiteral("60"));
    // The validator accepts up to three digits, including empty text. The 1–60 range is checked
    // only in commitText.
    _field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), _field));
    _field->setAlignment(Qt::AlignRight);
    _field->setFixedWidth(36);
    _field->setAccessibleName(QStringLiteral("GIF framerate"));
    _field->setAccessibleDescription(QStringLiteral("Frames per second of the GIF, 1 to 60"));
    _field->setToolTip(_field->accessibleDescription());
    _field->setCursor(Qt::IBeamCursor);
    // The filter catches the field's focus loss, which editingFinished alone may not report.
    _field->installEventFilter(this);
    _unit = new QLabel(QStringLiteral("FPS"), this);
    _title->setBuddy(_field);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_title);
    row->addStretch(1);
    row->addWidget(_field);
    row->addWidget(_unit);

    connect(_field, &QLineEdit::editingFinished, this, &FrameRateField::commitText);
}

void FrameRateField::setRate(int rate)
{
    // Text is left alone while the user types in the field, so an outside update does not
    // overwrite half-typed digits. During a drag the new rate is always shown.
    _rate = rate;
    if (!_field->hasFocus() || _dragging)
        _field->setText(QString::number(rate));
}

void FrameRateField::commitText()
{
    // Empty or out-of-range text such as "75" changes nothing, and the field is then reset to the
    // stored rate.
    bool number = false;
    const int typed = _field->text().toInt(&number);
    if (number && typed >= MinifyOptions::minFrameRate && typed <= MinifyOptions::maxFrameRate)
        change(typed);
    _field->setText(QString::number(_rate));
}

void FrameRateField::change(int rate)
{
    if (rate == _rate)
        return;
    _rate = rate;
    _field->setText(QString::number(rate));
    if (_onChanged)
        _onChanged(rate);
}

bool FrameRateField::eventFilter(QObject *watched, QEvent *event)
{
    // The field loses its focus when the user clicks elsewhere: what it holds then is taken as typed.
    if (watched == _field && event->type() == QEvent::FocusOut)
        commitText();
    return QWidget::eventFilter(watched, event);
}

void FrameRateField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Only the left button starts a drag. It is anchored at the current rate and global y, so the
    // pointer can leave the row and keep working.
    _dragging = true;
    _drag.begin(_rate, event->globalPosition().y());
    event->accept();
}

void FrameRateField::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging)
        return QWidget::mouseMoveEvent(event);
    // Each move step may call onChanged, but only when the rounded rate actually changes.
    change(_drag.move(event->globalPosition().y(), _rate));
    event->accept();
}

void FrameRateField::mouseReleaseEvent(QMouseEvent *event)
{
    _dragging = false;
    QWidget::mouseReleaseEvent(event);
}
