#include "multiplayer/join_verifier.h"

#include <exception>

namespace kelvaro {

void JoinVerifier::start(std::uint64_t connection_id, JoinMessage join) {
    // The task holds what it needs by value: the check (addresses and auth pair copied in)
    // and the verdict box, which outlives the verifier while a check runs.
    run_([check = check_, box = verdicts_, connection_id, join = std::move(join)] {
        JoinVerdict verdict;
        try {
            verdict = check(join);
        } catch (const std::exception& error) {
            verdict = JoinVerdict{false, "", "", error.what()};
        }
        std::lock_guard lock(box->mutex);
        box->list.emplace_back(connection_id, std::move(verdict));
    });
}

std::vector<std::pair<std::uint64_t, JoinVerdict>> JoinVerifier::take_verdicts() {
    std::lock_guard lock(verdicts_->mutex);
    return std::exchange(verdicts_->list, {});
}

}  // namespace kelvaro
