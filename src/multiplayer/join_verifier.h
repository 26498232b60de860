#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// Checks the joins a peer host receives without holding up its loop: each check runs on a
// thread of its own and its verdict waits to be taken on a later tick. The destructor waits
// for the checks still running (each bounded by its request's time-out).
class JoinVerifier {
  public:
    using Check = std::function<JoinVerdict(const JoinMessage& join)>;
    explicit JoinVerifier(Check check) : check_(std::move(check)) {}
    ~JoinVerifier();
    JoinVerifier(const JoinVerifier&) = delete;
    JoinVerifier& operator=(const JoinVerifier&) = delete;

    void start(std::uint64_t connection_id, JoinMessage join);
    // The verdicts that arrived since the last call, by connection.
    std::vector<std::pair<std::uint64_t, JoinVerdict>> take_verdicts();

  private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> done;
        std::jthread thread;
    };
    void reap_finished();

    Check check_;
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, JoinVerdict>> verdicts_;
    std::list<Worker> workers_;
};

}  // namespace kelvaro
