#include "host/host_log.h"

#include <QByteArray>

#include <cstdio>
#include <syslog.h>

Q_LOGGING_CATEGORY(lcHost, "dropnest.host")

namespace {

void writeMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = message.toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    if (context.category && qstrcmp(context.category, "dropnest.host") == 0) {
        int priority = LOG_INFO;
        switch (type) {
        case QtDebugMsg: priority = LOG_DEBUG; break;
        case QtInfoMsg: priority = LOG_INFO; break;
        case QtWarningMsg: priority = LOG_WARNING; break;
        case QtCriticalMsg:
        case QtFatalMsg: priority = LOG_ERR; break;
        }
        syslog(priority, "%s", text.constData());
    }
}

} // namespace

void installHostLogging()
{
    openlog("dropnest", LOG_PID, LOG_USER);
    qInstallMessageHandler(writeMessage);
}

void printLine(const QString &line)
{
    const QByteArray text = line.toUtf8();
    std::fprintf(stdout, "%s\n", text.constData());
    std::fflush(stdout);
}
