#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace kelvaro {

// A std::mutex the thread-safety analysis knows as a capability, so data can be declared
// GUARDED_BY it. Lock it through MutexLock or UniqueMutexLock.
class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    friend class UniqueMutexLock;
    std::mutex mutex_;
};

// std::lock_guard for a Mutex.
class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex_;
};

// std::unique_lock for a Mutex: may be let go early and taken again, and a
// std::condition_variable waits on it through native(). A predicate that reads guarded data
// says so (`[this]() REQUIRES(mutex_) { ... }`): the wait runs it with the lock held.
class SCOPED_CAPABILITY UniqueMutexLock {
  public:
    explicit UniqueMutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~UniqueMutexLock() RELEASE() {}
    UniqueMutexLock(const UniqueMutexLock&) = delete;
    UniqueMutexLock& operator=(const UniqueMutexLock&) = delete;

    void lock() ACQUIRE() { lock_.lock(); }
    void unlock() RELEASE() { lock_.unlock(); }
    std::unique_lock<std::mutex>& native() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace kelvaro
