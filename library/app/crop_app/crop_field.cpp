#include "library/app/crop_app/crop_field.h"

#include "library/elements/appearance.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

CropField::CropField(CropEdge edge, MaxValue maxValue, QWidget *parent)
    : QWidget(parent), _edge(edge), _maxValue(std::move(maxValue)), _title(new QLabel(cropEdgeTitle(edge), this)),
      _field(new QLineEdit(QStringLiteral("0"), this))
{
    const QString title = cropEdgeTitle(edge);
    setObjectName(QStringLiteral("cropField") + title);
    _title->setCursor(Qt::SizeHorCursor);
    _title->setAccessibleName(title);
    _title->setToolTip(QStringLiteral("Drag sideways to change the %1 margin").arg(title.toLower()));
    _title->installEventFilter(this);

    _field->setPlaceholderText(QStringLiteral("0"));
    _field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _field));
    _field->setAlignment(Qt::AlignCenter);
    _field->setFixedWidth(72);
    _field->setAccessibleName(title);
    _field->setAccessibleDescription(QStringLiteral("Pixels to cut off at the %1 edge").arg(title.toLower()));
    _field->setToolTip(_field->accessibleDescription());
    _field->installEventFilter(this);
    connect(_field, &QLineEdit::textEdited, this, &CropField::onTextEdited);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_title, 0, Qt::AlignHCenter);
    layout->addWidget(_field, 0, Qt::AlignHCenter);
}

int CropField::value() const
{
    return marginFromText(_field->text());
}

void CropField::setValue(int value)
{
    _field->setText(QString::number(value));
}

void CropField::onTextEdited(const QString &text)
{
    const int read = marginFromText(text);
    const int clamped = clampMargin(read, _maxValue());
    // An empty field stays empty while typing (it reads as 0); only a value out of range is rewritten.
    if (clamped != read)
        rewrite(clamped);
    Q_EMIT edited();
}

void CropField::rewrite(int value)
{
    _field->setText(QString::number(value));
    _field->setCursorPosition(int(_field->text().size()));
}

void CropField::nudge(qint64 delta)
{
    const int current = value();
    const int next = clampMargin(_drag->startValue + delta, _maxValue());
    if (next == current)
        return;
    rewrite(next);
    Q_EMIT edited();
}

bool CropField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _field && watched != _title)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        _drag = Drag{mouse->globalPosition().toPoint(), value(), false, watched == _title, 0};
        // Over the field a press must still place the text cursor; over the title there is nothing else to do.
        return watched == _title;
    }
    case QEvent::MouseMove: {
        if (!_drag)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        const int dx = global.x() - _drag->origin.x();
        if (!_drag->moved) {
            if (std::abs(dx) < QApplication::startDragDistance())
                return watched == _title;
            _drag->moved = true;
            if (_drag->locked)
                _title->setCursor(Qt::BlankCursor);
        }
        if (_drag->locked) {
            // Held in place: each move counts from the origin, and the pointer goes back there.
            _drag->accumulated += dx;
            nudge(_drag->accumulated);
            QCursor::setPos(_drag->origin);
        } else {
            nudge(dx);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!_drag)
            break;
        const bool consumed = _drag->moved || _drag->locked;
        if (_drag->locked)
            _title->setCursor(Qt::SizeHorCursor);
        _drag.reset();
        return consumed;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
