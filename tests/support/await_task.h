#pragma once

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace testAwait {

// Runs `task` on the event loop until it ends and returns its value or raises its failure; raises when it does not
// end within `timeoutMs`: a request nobody answers stops the test program instead of hanging it (the suspended
// task refers to this function's locals, so the program cannot go on).
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> result;
    std::exception_ptr failure;
    bool done = false;
    // The closure outlives the coroutine: both end within this function.
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace();
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> running = run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        qFatal("The awaited task did not end within %d ms", timeoutMs);
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace testAwait
