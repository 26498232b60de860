#pragma once

#include <utility>

#include "platform/mutex.h"

namespace kelvaro {

// A value shared between threads that is read by copy and replaced whole (cached lobby,
// server list, friend lists). Never hold the lock across I/O: take a copy, work, replace.
template <typename T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    T get() const {
        MutexLock lock(mutex_);
        return value_;
    }
    void set(T value) {
        MutexLock lock(mutex_);
        value_ = std::move(value);
    }
    // Runs `fn` on the value under the lock; for small in-place edits only.
    template <typename Fn>
    auto with(Fn&& fn) {
        MutexLock lock(mutex_);
        return std::forward<Fn>(fn)(value_);
    }
    template <typename Fn>
    auto with(Fn&& fn) const {
        MutexLock lock(mutex_);
        return std::forward<Fn>(fn)(std::as_const(value_));
    }

  private:
    mutable Mutex mutex_;
    T value_ GUARDED_BY(mutex_){};
};

}  // namespace kelvaro
