#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>

#include <chrono>

// Starts a step that nobody waits for; a failure of it is logged with `what` instead of vanishing.
void runDetached(QCoro::Task<> task, const QString &what);

inline QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}
