/*
 * Wraps a child and, while HoverWatch reports the pointer over it, sends the text and the child's
 * surface rectangle through TooltipChannel under an id from TooltipManager. Leaving sends a
 * removal if a rectangle is held, and destruction always sends one.
 */
#include "library/elements/native_tooltip.h"

#include "library/elements/hover_watch.h"
#include "library/elements/surface_rect.h"
#include "library/utils/tooltip_channel.h"

#include <QVBoxLayout>

NativeTooltip::NativeTooltip(QWidget *child, const QString &text, QWidget *parent)
    : QWidget(parent), _child(child), _text(text)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    _tooltipId = TooltipManager::instance().registerTooltip(this);
    _hover = new HoverWatch(child, [this](bool hovered) {
        // Hovering shows the tooltip; un-hovering removes it only if something is held.
        if (hovered || _nativeShown)
            sendUpdate(!hovered);
    });
}

NativeTooltip::~NativeTooltip()
{
    delete _hover;
    sendUpdate(true);
    TooltipManager::instance().unregisterTooltip(_tooltipId);
}

void NativeTooltip::setText(const QString &text)
{
    _text = text;
    // A new text is resent only while hovered.
    if (_hover->isHovered())
        sendUpdate(false);
}

void NativeTooltip::sendUpdate(bool remove)
{
    // The removal is sent even without a layout box, so a disposed tooltip never leaves its rectangle behind.
    if (!remove && !isLaidOut(_child))
        return;
    // A removal without a layout box carries an empty rectangle.
    const QRectF box = isLaidOut(_child) ? rectInSurface(_child) : QRectF();
    _nativeShown = !remove;
    TooltipChannel::instance().updateTooltip({
        {QStringLiteral("tooltipId"), _tooltipId},
        {QStringLiteral("text"), _text},
        {QStringLiteral("x"), box.x()},
        {QStringLiteral("y"), box.y()},
        {QStringLiteral("width"), box.width()},
        {QStringLiteral("height"), box.height()},
        {QStringLiteral("remove"), remove},
    });
}
