#include "host/window_requests.h"

#include "host/main_panel_window.h"
#include "host/request_router.h"

#include <algorithm>

using engine::MethodResult;
using engine::Value;
using engine::ValueList;

namespace {

bool isCoordinateOrNull(const Value &v)
{
    return engine::isCoordinate(v) || engine::isNull(v);
}

bool isNumberOrNull(const Value &v)
{
    return engine::isNumber(v) || engine::isNull(v);
}

void setFrame(MainPanelWindow &window, const Value &arguments, const RequestRouter::Reply &reply)
{
    const ValueList entries = arguments.toList();
    // The animate flag may come as a boolean or a number, as the platform's number type carries both.
    if (!engine::isList(arguments) || entries.size() != 5 ||
        !std::all_of(entries.begin(), entries.begin() + 4, isCoordinateOrNull) ||
        !(isNumberOrNull(entries[4]) || engine::isBool(entries[4]))) {
        reply(RequestRouter::invalidArgument(QStringLiteral("Frame must be an array of 5 numbers")));
        return;
    }
    const QRectF current = window.frameInScreenSpace();
    auto entry = [&](int i, qreal fallback) { return engine::isNull(entries[i]) ? fallback : entries[i].toDouble(); };
    const QRectF frame(entry(0, current.x()), entry(1, current.y()), entry(2, current.width()),
                       entry(3, current.height()));
    const bool animate = !(engine::isNumber(entries[4]) && entries[4].toDouble() == 0) &&
                         !(engine::isBool(entries[4]) && !entries[4].toBool());
    if (!window.setFrameInScreenSpace(frame, animate)) {
        reply(MethodResult::error(QStringLiteral("NO_SCREEN"), QStringLiteral("Unable to determine current screen")));
        return;
    }
    reply(MethodResult::success());
}

} // namespace

void registerWindowRequests(RequestRouter &router, MainPanelWindow &window)
{
    router.on(QStringLiteral("setFrame"), [&window](const Value &arguments, const RequestRouter::Reply &reply) {
        setFrame(window, arguments, reply);
    });
    router.on(QStringLiteral("center"), [&window](const Value &, const RequestRouter::Reply &reply) {
        const QPointF center = window.frameInScreenSpace().center();
        reply(MethodResult::success(ValueList{center.x(), center.y()}));
    });
    router.on(QStringLiteral("setMinimumSize"), [&window](const Value &arguments, const RequestRouter::Reply &reply) {
        if (!engine::isCoordinateList(arguments, 2)) {
            reply(RequestRouter::invalidArgument(QStringLiteral("Minimum size must be an array of 2 numbers")));
            return;
        }
        const ValueList size = arguments.toList();
        window.setMinimumPanelSize(QSizeF(size[0].toDouble(), size[1].toDouble()));
        reply(MethodResult::success());
    });
    router.on(QStringLiteral("setVisible"), [&window](const Value &arguments, const RequestRouter::Reply &reply) {
        if (!engine::isBool(arguments)) {
            reply(RequestRouter::invalidArgument(QStringLiteral("Visible must be a boolean")));
            return;
        }
        window.setPanelVisible(arguments.toBool());
        reply(MethodResult::success());
    });
    router.on(QStringLiteral("startDragging"), [&window](const Value &, const RequestRouter::Reply &reply) {
        window.startDragging();
        reply(MethodResult::success());
    });
    router.on(QStringLiteral("getFileIcon"), [&window](const Value &arguments, const RequestRouter::Reply &reply) {
        if (!engine::isString(arguments)) {
            reply(RequestRouter::invalidArgument(QStringLiteral("Path must be a string")));
            return;
        }
        // A picture or a video whose preview is not ready yet gets its type icon now; "fileIconChanged" follows.
        QByteArray png = window.previews().preview(arguments.toString());
        if (png.isEmpty())
            png = window.iconCache().png(arguments.toString());
        if (png.isEmpty()) {
            reply(MethodResult::error(QStringLiteral("ICON_UNAVAILABLE"), QStringLiteral("No icon could be drawn for ") +
                                                                               arguments.toString()));
            return;
        }
        reply(MethodResult::success(png));
    });
    QObject::connect(&window.previews(), &FilePreviews::previewReady, &window, [&router](const QString &path) {
        router.sendEvent(QStringLiteral("fileIconChanged"), path);
    });
    router.on(QStringLiteral("getAppVersion"), [](const Value &, const RequestRouter::Reply &reply) {
        const QString version = QStringLiteral(DROPNEST_VERSION);
        reply(MethodResult::success(version.isEmpty() ? QStringLiteral("Unknown") : version));
    });
}
