// A window that accepts drops of anything and prints "dropped <action> <url>..." (tab-separated) for each.
// Prints "ready" once it is on screen.
//   drop_receiver --x X --y Y [--move]

#include "show_when_ready.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DropReceiverWindow : public QWidget
{
public:
    explicit DropReceiverWindow(bool move) : QWidget(nullptr, Qt::FramelessWindowHint), _move(move)
    {
        setWindowTitle(QStringLiteral("drop-receiver"));
        setAcceptDrops(true);
        setStyleSheet(QStringLiteral("background: #a37"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { accept(event); }
    void dropEvent(QDropEvent *event) override
    {
        accept(event);
        QStringList fields{QStringLiteral("dropped"), QString::number(int(event->dropAction()))};
        for (const QUrl &url : event->mimeData()->urls())
            fields.append(url.toString());
        std::printf("%s\n", fields.join(u'\t').toUtf8().constData());
        std::fflush(stdout);
    }

private:
    void accept(QDropEvent *event)
    {
        event->setDropAction(_move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

    bool _move;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addOptions({{QStringLiteral("x"), QStringLiteral("left"), QStringLiteral("x")},
                        {QStringLiteral("y"), QStringLiteral("top"), QStringLiteral("y")},
                        {QStringLiteral("move"), QStringLiteral("take drops as moves")}});
    options.process(app);

    DropReceiverWindow window(options.isSet(QStringLiteral("move")));
    showWhenReady(window, options.value(QStringLiteral("x")).toInt(), options.value(QStringLiteral("y")).toInt());
    return app.exec();
}
