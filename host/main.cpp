#include "host/app_delegate.h"
#include "host/host_log.h"
#include "host/single_instance.h"
#include "host/termination_signals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    installHostLogging();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationVersion(QStringLiteral(DROPNEST_VERSION));

    // Before the lock is taken, so that a signal at any later moment releases it.
    quitOnTerminationSignals();
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Role::first:
        break;
    case SingleInstance::Role::handedOff:
        return 0;
    case SingleInstance::Role::unreachable:
        qCCritical(lcHost).noquote() << "Dropnest is already running but does not answer.";
        return 1;
    }

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::showPanel);
    return app.exec();
}
