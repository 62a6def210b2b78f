#include "host/app_delegate.h"
#include "host/host_log.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    installHostLogging();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationVersion(QStringLiteral(DROPNEST_VERSION));

    AppDelegate delegate;
    return app.exec();
}
