#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

#include "platform/mutex.h"

namespace kelvaro {

// What takes one kind of message on the main thread. A module implements it for each message
// its background threads send it.
template <typename Message>
class InboxReceiver {
  public:
    virtual void receive(Message message) = 0;

  protected:
    ~InboxReceiver() = default;
};

// The one way a background thread changes what the main thread owns: it posts a typed message
// here, and the main thread delivers it to its receiver when it drains the inbox (at the start
// of every pass, and in every loop that waits inside a pass). Posting never blocks on the
// main thread; delivery happens in posting order.
class MainThreadInbox {
  public:
    // At most this many messages wait; beyond it the oldest is dropped (and counted), so a
    // main thread held up for a long time cannot make a background thread grow memory.
    static constexpr std::size_t CAPACITY = 4096;

    template <typename Message>
    void post(std::shared_ptr<InboxReceiver<Message>> receiver, Message message) {
        auto envelope = std::make_unique<Typed<Message>>(std::move(receiver), std::move(message));
        MutexLock lock(mutex_);
        if (queue_.size() >= CAPACITY) {
            queue_.pop_front();
            ++dropped_;
        }
        queue_.push_back(std::move(envelope));
    }

    // Main thread: delivers what waits now (not what its receivers post meanwhile, which
    // waits for the next drain); the number delivered.
    std::size_t drain();

    // Drops what waits undelivered (the receivers' state is going away).
    void clear();
    std::size_t waiting() const;
    std::size_t dropped() const;

  private:
    struct Envelope {
        virtual ~Envelope() = default;
        virtual void deliver() = 0;
    };
    template <typename Message>
    struct Typed final : Envelope {
        Typed(std::shared_ptr<InboxReceiver<Message>> r, Message m)
            : receiver(std::move(r)), message(std::move(m)) {}
        void deliver() override { receiver->receive(std::move(message)); }
        std::shared_ptr<InboxReceiver<Message>> receiver;
        Message message;
    };

    mutable Mutex mutex_;
    std::deque<std::unique_ptr<Envelope>> queue_ GUARDED_BY(mutex_);
    std::size_t dropped_ GUARDED_BY(mutex_) = 0;
    std::size_t dropped_reported_ GUARDED_BY(mutex_) = 0;
};

}  // namespace kelvaro
