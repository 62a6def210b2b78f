#include "host/app_delegate.h"
#include "host/command_line/command_line.h"
#include "host/command_line/later_starts.h"
#include "host/host_log.h"
#include "host/platform/display_session.h"
#include "host/single_instance.h"
#include "host/termination_signals.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    installHostLogging();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = CommandLine::parse(arguments, QDir::currentPath());
    if (command.helpOrVersion)
        printHelpOrVersionAndExit(argc, argv);
    if (!command.error.isEmpty()) {
        std::fprintf(stderr, "dropnest: %s\nTry 'dropnest --help' for more information.\n", qPrintable(command.error));
        return 1;
    }
    for (const QString &missing : command.missing)
        std::fprintf(stderr, "dropnest: no such file: %s\n", qPrintable(missing));
    if (!command.hasWork())
        return 1;
    const int exitCode = command.missing.isEmpty() ? 0 : 1;

    // Before the application object is built: it picks its platform from the environment.
    const DisplaySession session = chooseQtPlatform();
    QApplication app(argc, argv);
    forgetQtPlatformChoice(session);
    QApplication::setOrganizationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationName(QStringLiteral("Dropnest"));
    QApplication::setApplicationVersion(QStringLiteral(DROPNEST_VERSION));

    // Before the lock is taken, so that a signal at any later moment releases it.
    quitOnTerminationSignals();
    SingleInstance instance;
    switch (instance.claim(command.request())) {
    case SingleInstance::Role::first:
        if (command.action == CommandLine::Action::hide || command.action == CommandLine::Action::quit)
            return exitCode;
        break;
    case SingleInstance::Role::handedOff:
        return exitCode;
    case SingleInstance::Role::unreachable:
        qCCritical(lcHost).noquote() << "Dropnest is already running but does not answer.";
        return 1;
    case SingleInstance::Role::refused:
        qCCritical(lcHost).noquote() << "The running Dropnest refused the request:" << instance.refusal();
        return 1;
    }

    qCInfo(lcHost).noquote() << describeSession(session, QGuiApplication::platformName());
    AppDelegate delegate;
    serveLaterStarts(instance, delegate);
    carryOutAtStart(command, delegate);
    return app.exec();
}
