#include "library/utils/async.h"

#include "library/utils/logger.h"

#include <exception>

namespace {
QCoro::Task<> guard(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        logger().log(what + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()), LogLevel::error);
    }
}
} // namespace

void runDetached(QCoro::Task<> task, const QString &what)
{
    guard(std::move(task), what);
}
