/*
 * Runs the check of each join on its own thread and collects the verdicts for the host's loop. A
 * worker stores its verdict under mutex_ and then sets its done flag; take_verdicts empties the
 * store, and finished workers are cleared away at the next start.
 */
#include "multiplayer/join_verifier.h"

#include <exception>

namespace kelvaro {

JoinVerifier::~JoinVerifier() {
    workers_.clear();  // joins each
}

void JoinVerifier::start(std::uint64_t connection_id, JoinMessage join) {
    reap_finished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([this, connection_id, join = std::move(join), done] {
        JoinVerdict verdict;
        try {
            verdict = check_(join);
        } catch (const std::exception& error) {
            // A check that throws becomes a refusal; an exception leaving the thread would end the
            // program.
            verdict = JoinVerdict{false, "", "", error.what()};
        }
        {
            std::lock_guard lock(mutex_);
            verdicts_.emplace_back(connection_id, std::move(verdict));
        }
        *done = true;
    });
    workers_.push_back(Worker{std::move(done), std::move(thread)});
}

std::vector<std::pair<std::uint64_t, JoinVerdict>> JoinVerifier::take_verdicts() {
    std::lock_guard lock(mutex_);
    return std::exchange(verdicts_, {});
}

// Erasing a worker joins its thread. With done set that thread has no work left, so start is not
// held up.
void JoinVerifier::reap_finished() {
    workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
}

}  // namespace kelvaro
