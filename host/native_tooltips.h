#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

// The host side of the tooltip channel: tooltip rectangles over the app library's drawing surface. When the
// pointer rests inside one, the surface shows the system tooltip with that rectangle's text.
class NativeTooltips : public QObject
{
    Q_OBJECT
public:
    static constexpr auto channelName = "local.dropnest.macos/tooltip";

    NativeTooltips(engine::MessengerEndpoint *endpoint, QWidget *surface, QObject *parent = nullptr);
    ~NativeTooltips() override;

    engine::MethodChannel *channel() const { return _channel; }

    // `tooltipTags`: the tag of the rectangle registered for a tooltip id.
    std::optional<int> tagFor(const QString &tooltipId) const;
    // `tooltipMap`: the text shown for a tag, empty when the tag has none.
    QString textForTag(int tag) const;
    // The text of the rectangle under a point of the surface, if any.
    std::optional<QString> textAt(QPointF surfacePos) const;
    qsizetype rectangleCount() const { return _rects.size(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    engine::MethodResult updateTooltip(const engine::Value &arguments);
    void removeTag(int tag);

    engine::MethodChannel *_channel;
    QPointer<QWidget> _surface;
    QHash<QString, int> _tags;
    QHash<int, QString> _texts;
    QHash<int, QRectF> _rects;
    int _nextTag = 1;
};
