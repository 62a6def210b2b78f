#include "host/drag_source/drag_source.h"

#include "host/drag_source/icon_stack.h"
#include "host/file_icons.h"
#include "host/host_log.h"
#include "host/request_router.h"
#include "host/screen_space.h"

#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

DragSource::DragSource(EventSink sink, FileIconCache &icons, QWidget *contentView)
    : QWidget(contentView), _sink(std::move(sink)), _icons(icons)
{
    setObjectName(QStringLiteral("DragSource"));
    setGeometry(0, 0, 0, 0);
    lower();
}

void DragSource::registerRequests(RequestRouter &router)
{
    // The app library does not wait for a reply, so none is sent.
    router.on(QStringLiteral("performDragSession"), [this](const engine::Value &arguments, const RequestRouter::Reply &) {
        if (!engine::isStringList(arguments)) {
            qCWarning(lcHost).noquote() << "performDragSession expects a list of paths, got" << engine::describe(arguments);
            return;
        }
        performDragSession(arguments.toStringList());
    });
}

qint64 DragSource::operationBits(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return 1;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return 16;
    case Qt::LinkAction:
        return 2;
    default:
        return 0;
    }
}

void DragSource::performDragSession(const QStringList &paths)
{
    QTimer::singleShot(0, this, [this, paths] { runDrag(paths); });
}

QPixmap DragSource::dragImage(FileIconCache &icons, const QStringList &paths)
{
    QList<QPixmap> shown;
    for (const QString &path : paths.mid(0, 7))
        shown.append(icons.picture(path, 64));
    return fannedIconStack(shown);
}

void DragSource::runDrag(const QStringList &paths)
{
    // A drag follows the button that is down; with none there is nothing to drag with.
    if (QGuiApplication::mouseButtons() == Qt::NoButton || paths.isEmpty() || _currentDrag)
        return;

    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join(u'\n'));

    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QPixmap image = dragImage(_icons, paths);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    _currentDrag = drag;

    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);

    const QPointF end = screenSpace::pointFromQt(QCursor::pos());
    qCInfo(lcHost).noquote() << QStringLiteral("Drag ended at (%1, %2)").arg(end.x()).arg(end.y());
    _currentDrag = nullptr;
    // Not deleted here: the receiver fetches the data after the drop, and the platform deletes the drag once it
    // reports that it has finished.
    _sink(QStringLiteral("draggingSessionEnded"), operationBits(action));
}
