#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "match/wire_codec.h"

namespace kelvaro {

// The backend's answer about a joiner: a member of the host's lobby (under the name and rank
// the backend knows), or not (with the reason).
struct JoinVerdict {
    bool member = false;
    std::string username;
    std::string rank;
    std::string reason;
};

// Checks the joins a peer host receives without holding up its loop: each check runs as a
// background task (the runner decides where; the game's tasks are joined when it closes) and
// its verdict waits to be taken on a later tick. Nothing waits for a check still running when
// the verifier goes, so a host leaving its match never waits for the backend: the check's
// verdict then lands in a box nobody reads.
class JoinVerifier {
  public:
    using Check = std::function<JoinVerdict(const JoinMessage& join)>;
    using Runner = std::function<void(std::function<void()> task)>;
    JoinVerifier(Check check, Runner run) : check_(std::move(check)), run_(std::move(run)) {}

    void start(std::uint64_t connection_id, JoinMessage join);
    // The verdicts that arrived since the last call, by connection.
    std::vector<std::pair<std::uint64_t, JoinVerdict>> take_verdicts();

  private:
    struct Verdicts {
        std::mutex mutex;
        std::vector<std::pair<std::uint64_t, JoinVerdict>> list;
    };

    Check check_;
    Runner run_;
    std::shared_ptr<Verdicts> verdicts_ = std::make_shared<Verdicts>();
};

}  // namespace kelvaro
