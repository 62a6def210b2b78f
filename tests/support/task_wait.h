#pragma once

#include <QCoroTask>
#include <QString>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

// Runs app-library coroutines from a test on the event loop, with a time limit, so that a request nobody
// answers fails the test instead of hanging it.
namespace testSupport {

template<typename T>
struct TaskOutcome {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<> collectOutcome(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts `task` now; the outcome fills in when it ends.
template<typename T>
std::shared_ptr<TaskOutcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    collectOutcome(std::move(task), outcome);
    return outcome;
}

template<typename T>
bool waitDone(const std::shared_ptr<TaskOutcome<T>> &outcome, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return outcome->done; }, timeoutMs);
}

// Waits for `task` and returns its value; rethrows its failure; throws when it does not end in time.
template<typename T>
T finish(QCoro::Task<T> task, int timeoutMs = 5000)
{
    const auto outcome = start(std::move(task));
    if (!waitDone(outcome, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Waits for `task` and returns the text of the failure it ends with; a null string when it succeeds.
template<typename T>
QString failureOf(QCoro::Task<T> task, int timeoutMs = 5000)
{
    const auto outcome = start(std::move(task));
    if (!waitDone(outcome, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (!outcome->error)
        return QString();
    try {
        std::rethrow_exception(outcome->error);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("<not a std::exception>");
    }
}

} // namespace testSupport
