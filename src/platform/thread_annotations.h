#pragma once

// Lock rules written on the declarations, so clang's -Wthread-safety checks them (the asan,
// fuzz and thread-safety presets). Under other compilers they expand to nothing.
//
//   Mutex mutex_;
//   int count_ GUARDED_BY(mutex_);      // read or written only with mutex_ held
//   void step() REQUIRES(mutex_);       // the caller holds mutex_
//   void refresh() EXCLUDES(mutex_);    // takes mutex_ itself
//
// std::mutex carries no annotations in libstdc++: lock-protected data uses Mutex and its
// locks (platform/mutex.h).

#if defined(__clang__)
#define KELVARO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KELVARO_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) KELVARO_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KELVARO_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KELVARO_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) KELVARO_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) KELVARO_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) KELVARO_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) KELVARO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) KELVARO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) KELVARO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) KELVARO_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) KELVARO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) KELVARO_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) KELVARO_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS KELVARO_THREAD_ANNOTATION(no_thread_safety_analysis)
