#pragma once
// A process-wide operation that tests replace by a double: the current
// function is copied under a lock and called without it, so that a double
// may call back into the operation (or replace it) while it runs.

#include <functional>
#include <mutex>
#include <utility>

namespace Orv::Platform {

template <typename Signature>
class ReplaceableHandler;

template <typename Result, typename... Arguments>
class ReplaceableHandler<Result(Arguments...)> {
public:
    using Function = std::function<Result(Arguments...)>;

    explicit ReplaceableHandler(Function standard) : standard_(standard), current_(std::move(standard)) {}

    Result operator()(Arguments... arguments) const {
        Function current;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current = current_;
        }
        return current(std::forward<Arguments>(arguments)...);
    }

    // Returns the previous function; an empty one restores the standard.
    Function Replace(Function handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        Function previous = std::move(current_);
        current_ = handler ? std::move(handler) : standard_;
        return previous;
    }

private:
    mutable std::mutex mutex_;
    const Function standard_;
    Function current_;
};

}  // namespace Orv::Platform
