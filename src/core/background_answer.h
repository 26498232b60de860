#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "backend/background_tasks.h"
#include "core/main_thread_inbox.h"

namespace kelvaro {

// A receiver that hands each answer to one function: what a background request's caller wants
// done with its answer on the main thread.
template <typename Answer>
class TakeOnMainThread final : public InboxReceiver<Answer> {
  public:
    explicit TakeOnMainThread(std::function<void(Answer)> take) : take_(std::move(take)) {}
    void receive(Answer answer) override { take_(std::move(answer)); }

  private:
    std::function<void(Answer)> take_;
};

// A function any thread may call with an answer: `take` then runs with it on the main thread,
// when the inbox is next drained.
template <typename Answer>
std::function<void(Answer)> on_main_thread(MainThreadInbox& inbox,
                                           std::function<void(Answer)> take) {
    auto receiver = std::make_shared<TakeOnMainThread<Answer>>(std::move(take));
    return [&inbox, receiver](Answer answer) { inbox.post<Answer>(receiver, std::move(answer)); };
}

// Runs `ask` on a background task and `take` with its answer on the main thread: the frame
// never waits for the request. Throws what starting the task throws (nothing is posted then).
template <typename Answer>
void ask_then_take(BackgroundTasks& tasks, MainThreadInbox& inbox, std::function<Answer()> ask,
                   std::function<void(Answer)> take) {
    tasks.run([ask = std::move(ask), post = on_main_thread<Answer>(inbox, std::move(take))] {
        post(ask());
    });
}

}  // namespace kelvaro
