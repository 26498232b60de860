#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <utility>

namespace kelvaro::test {

// A test's thread stands in for the main thread of every game it drives: while a helper
// waits for something to happen, it takes in what those games' background threads sent
// (`client.inbox.drain()`), as each game's main loop would between passes.

using InboxPumps = std::list<std::function<void()>>;

inline InboxPumps& inbox_pumps() {
    thread_local InboxPumps pumps;
    return pumps;
}

// Every inbox registered on this thread, drained once.
inline void pump_inboxes() {
    for (const auto& pump : inbox_pumps()) {
        pump();
    }
}

// Registers `pump` for this thread while the object lives.
class PumpWhileWaiting {
  public:
    explicit PumpWhileWaiting(std::function<void()> pump)
        : at_(inbox_pumps().insert(inbox_pumps().end(), std::move(pump))) {}
    ~PumpWhileWaiting() { inbox_pumps().erase(at_); }
    PumpWhileWaiting(const PumpWhileWaiting&) = delete;
    PumpWhileWaiting& operator=(const PumpWhileWaiting&) = delete;

  private:
    InboxPumps::iterator at_;
};

}  // namespace kelvaro::test
