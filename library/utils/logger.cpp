// Temporary console-only logger until the file logger lands.
#include "library/utils/logger.h"

#include <QDebug>

void Logger::log(const QString &message, LogLevel, std::source_location)
{
    qDebug().noquote() << message;
}

QCoro::Task<> Logger::openLogsFolder()
{
    co_return;
}

Logger &logger()
{
    static Logger instance;
    return instance;
}
