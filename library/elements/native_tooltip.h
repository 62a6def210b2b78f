#pragma once

#include <QWidget>

class HoverWatch;

// Shows the system tooltip `text` while the pointer rests on `child`: while hovered, the host holds a tooltip
// rectangle over the child's area.
class NativeTooltip : public QWidget
{
    Q_OBJECT
public:
    NativeTooltip(QWidget *child, const QString &text, QWidget *parent = nullptr);
    ~NativeTooltip() override;

    const QString &tooltipId() const { return _tooltipId; }
    const QString &text() const { return _text; }
    void setText(const QString &text);
    QWidget *child() const { return _child; }

private:
    void sendUpdate(bool remove);

    QWidget *_child;
    QString _text;
    QString _tooltipId;
    HoverWatch *_hover;
    bool _nativeShown = false; // the host holds a rectangle for this tooltip
};
