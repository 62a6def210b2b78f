#pragma once

#include "library/app/crop_app/crop_margins.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

// One margin: its title over a digits-only field. The value changes by typing, or by dragging sideways over the
// field or its title, one pixel per point moved; it always stays within 0 and the largest value the screen allows.
class CropField : public QWidget
{
    Q_OBJECT
public:
    using MaxValue = std::function<std::optional<int>()>;

    CropField(CropEdge edge, MaxValue maxValue, QWidget *parent = nullptr);

    CropEdge edge() const { return _edge; }
    int value() const;
    // Shows `value` as it is, without clamping or announcing it (loading a file's stored margins).
    void setValue(int value);
    QLineEdit *lineEdit() const { return _field; }
    QLabel *titleLabel() const { return _title; }

Q_SIGNALS:
    // The user changed the value (already clamped and shown).
    void edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onTextEdited(const QString &text);
    // Moves the value by `delta` pixels; rewrites and announces it when the clamped result differs.
    void nudge(qint64 delta);
    void rewrite(int value);

    CropEdge _edge;
    MaxValue _maxValue;
    QLabel *_title;
    QLineEdit *_field;

    // A sideways drag in progress: where it started and the value then.
    struct Drag {
        QPoint origin; // global position
        qint64 startValue = 0;
        bool moved = false; // past the desktop's drag distance: a value drag, not a click into the text
        bool locked = false; // over the title: the pointer is held in place
        qint64 accumulated = 0;
    };
    std::optional<Drag> _drag;
};
