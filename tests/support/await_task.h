#pragma once

#include "tests/support/task_wait.h"

namespace testAwait {

// `testSupport::finish` with room for real tools to run: returns the task's value or raises its failure.
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    return testSupport::finish(std::move(task), timeoutMs);
}

} // namespace testAwait
