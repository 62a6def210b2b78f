// The floor for start-up time and idle memory: the least a Qt Widgets program does to put one frameless,
// translucent window on screen. Prints "mapped <resident MiB>" once the X server shows the window, then exits.
#include "bench/figure.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

class MappedWatch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            std::printf("mapped %.3f\n", residentMiB());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(66, 234);
    window.winId();
    MappedWatch watch;
    window.windowHandle()->installEventFilter(&watch);
    window.show();
    return app.exec();
}
