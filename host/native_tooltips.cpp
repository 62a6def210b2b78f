/*
 * Keeps tooltip rectangles for the app library's surface, set through "updateTooltip" on the
 * tooltip channel, and shows their text when the surface gets a tooltip event. Each id maps to an
 * integer tag, and that tag keys both the rectangle and the text. An update drops the id's old tag
 * and, unless it is a removal, registers a fresh tag from an increasing counter. On a tooltip
 * event the filter maps the pointer into surface coordinates, picks the highest tag whose
 * rectangle contains it, and shows or hides the system tooltip.
 */
#include "host/native_tooltips.h"

#include <QHelpEvent>
#include <QToolTip>

using engine::MethodResult;
using engine::Value;
using engine::ValueMap;

NativeTooltips::NativeTooltips(engine::MessengerEndpoint *endpoint, QWidget *surface, QObject *parent)
    : QObject(parent), _channel(new engine::MethodChannel(QString::fromLatin1(channelName), endpoint, this)),
      _surface(surface)
{
    _channel->setMethodCallHandler([this](const engine::MethodCall &call,
                                          const engine::MethodChannel::ResultCallback &reply) {
        if (call.method == u"updateTooltip")
            reply(updateTooltip(call.arguments));
        else
            reply(MethodResult::notImplemented());
    });
    // Tooltip events the app library's widgets do not answer travel up to the surface.
    if (surface)
        surface->installEventFilter(this);
}

NativeTooltips::~NativeTooltips() = default;

std::optional<int> NativeTooltips::tagFor(const QString &tooltipId) const
{
    const auto it = _tags.constFind(tooltipId);
    return it == _tags.constEnd() ? std::nullopt : std::optional<int>(*it);
}

QString NativeTooltips::textForTag(int tag) const
{
    return _texts.value(tag);
}

std::optional<QString> NativeTooltips::textAt(QPointF surfacePos) const
{
    // The most recently registered rectangle wins where rectangles overlap.
    int best = 0;
    for (auto it = _rects.constBegin(); it != _rects.constEnd(); ++it) {
        if (it.value().contains(surfacePos) && it.key() > best)
            best = it.key();
    }
    if (best == 0)
        return std::nullopt;
    return textForTag(best);
}

void NativeTooltips::removeTag(int tag)
{
    _rects.remove(tag);
    _texts.remove(tag);
}

MethodResult NativeTooltips::updateTooltip(const Value &arguments)
{
    const ValueMap map = arguments.toMap();
    auto has = [&map](const char *key, bool (*test)(const Value &)) {
        const auto it = map.constFind(QLatin1String(key));
        return it != map.constEnd() && test(*it);
    };
    if (!engine::isMap(arguments) || !has("tooltipId", engine::isString) || !has("x", engine::isNumber) ||
        !has("y", engine::isNumber) || !has("width", engine::isNumber) || !has("height", engine::isNumber) ||
        !has("text", engine::isString) || !has("remove", engine::isBool)) {
        return MethodResult::error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("Invalid arguments for updateTooltip"));
    }
    // Re-sending an id always gives it a new, higher tag, even with the same rectangle, which
    // lifts it above any rectangle it overlaps.
    const QString id = map.value(QStringLiteral("tooltipId")).toString();
    if (const auto tag = tagFor(id)) {
        removeTag(*tag);
        _tags.remove(id);
    }
    // A removal stops once the old entry is gone; removing an unknown id also succeeds.
    if (map.value(QStringLiteral("remove")).toBool())
        return MethodResult::success();

    // Surface coordinates are top-left and y-down like the wire's: no flip.
    const QRectF rect(map.value(QStringLiteral("x")).toDouble(), map.value(QStringLiteral("y")).toDouble(),
                      map.value(QStringLiteral("width")).toDouble(), map.value(QStringLiteral("height")).toDouble());
    const int tag = _nextTag++;
    _rects.insert(tag, rect);
    _texts.insert(tag, map.value(QStringLiteral("text")).toString());
    _tags.insert(id, tag);
    return MethodResult::success();
}

bool NativeTooltips::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _surface || event->type() != QEvent::ToolTip)
        return false;
    auto *help = static_cast<QHelpEvent *>(event);
    const QPointF pos = _surface->mapFromGlobal(QPointF(help->globalPos()));
    const std::optional<QString> text = textAt(pos);
    // With no text, the tooltip is hidden and the event is passed on to the surface; with text, it
    // is shown at the pointer and the event is consumed.
    if (!text || text->isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(help->globalPos(), *text, _surface);
    return true;
}
