// A window that starts a real system drag when the pointer is pressed on it and moved, offering what its
// command line names. Prints "ready" once it is on screen and "finished <action>" after each drag.
//   drag_source --x X --y Y [--file PATH]... [--url URL] [--text TEXT] [--png FILE] [--mime TYPE FILE]

#include "show_when_ready.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

QMimeData *buildData(const QCommandLineParser &options)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : options.values(QStringLiteral("file")))
        urls.append(QUrl::fromLocalFile(path));
    for (const QString &url : options.values(QStringLiteral("url")))
        urls.append(QUrl(url));
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (options.isSet(QStringLiteral("text")))
        data->setText(options.value(QStringLiteral("text")));
    const QStringList mime = options.values(QStringLiteral("mime"));
    for (const QString &entry : mime) {
        const QString type = entry.section(u'=', 0, 0);
        QFile file(entry.section(u'=', 1));
        if (file.open(QIODevice::ReadOnly))
            data->setData(type, file.readAll());
    }
    return data;
}

class DragSourceWindow : public QWidget
{
public:
    explicit DragSourceWindow(const QCommandLineParser &options)
        : QWidget(nullptr, Qt::FramelessWindowHint), _options(options)
    {
        setWindowTitle(QStringLiteral("drag-source"));
        setStyleSheet(QStringLiteral("background: #3a7"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { _pressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_dragging || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - _pressed).manhattanLength() < 4)
            return;
        _dragging = true;
        auto *drag = new QDrag(this);
        drag->setMimeData(buildData(_options));
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("finished %d\n", int(action));
        std::fflush(stdout);
        _dragging = false;
    }

private:
    const QCommandLineParser &_options;
    QPoint _pressed;
    bool _dragging = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOptions({{QStringLiteral("x"), QStringLiteral("left"), QStringLiteral("x")},
                        {QStringLiteral("y"), QStringLiteral("top"), QStringLiteral("y")},
                        {QStringLiteral("file"), QStringLiteral("a file to drag"), QStringLiteral("path")},
                        {QStringLiteral("url"), QStringLiteral("an address to drag"), QStringLiteral("url")},
                        {QStringLiteral("text"), QStringLiteral("text to drag"), QStringLiteral("text")},
                        {QStringLiteral("mime"), QStringLiteral("data of a type, from a file"), QStringLiteral("type=path")}});
    options.process(app);

    DragSourceWindow window(options);
    showWhenReady(window, options.value(QStringLiteral("x")).toInt(), options.value(QStringLiteral("y")).toInt());
    return app.exec();
}
