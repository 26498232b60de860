#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/mutex.h"

namespace kelvaro::server {

// Password hashing work on a few threads of its own. Every caller (an address) has its own
// queue and the workers serve the callers in turn, so a caller asking for many hashes waits
// behind itself, not in front of everybody else. Callers in good standing (no recent failed
// logins) are served before doubtful ones, so a flood of failing logins spread over many
// addresses still cannot keep a real player waiting. Bounded in all and per caller; when the
// whole queue is full, a newcomer takes the place of the newest job of the doubtful caller
// with the most waiting (a caller in good standing), or of any caller with at least two jobs
// more than it has. The work of a connection that closes is dropped before it runs.
class HashQueue {
  public:
    struct Limits {
        std::size_t max_waiting = 32;
        std::size_t max_waiting_per_caller = 4;
    };
    enum class Standing { Good, Doubtful };
    // Whether a connection is still open; connection id 0 (no connection) always is.
    using ConnectionOpen = std::function<bool(std::uint64_t connection_id)>;

    HashQueue(int workers, Limits limits, ConnectionOpen connection_open = {});
    ~HashQueue();
    HashQueue(const HashQueue&) = delete;
    HashQueue& operator=(const HashQueue&) = delete;

    enum class Admission {
        Queued,
        Busy,  // the queue or the caller's share of it is full
        Gone,  // the connection closed already, or the queue is stopping
    };
    // `job` runs once on a worker when admitted; otherwise it is dropped unrun. `refuse` runs
    // instead (on the submitting thread of the caller that took its place) when an admitted
    // job is pushed out of a full queue. The caller's standing is the one of its latest
    // submission.
    Admission submit(const std::string& caller, std::uint64_t connection_id,
                     std::function<void()> job, std::function<void()> refuse = {},
                     Standing standing = Standing::Good);
    // Drops what waits for this connection. Call it when the connection closes.
    void drop_connection(std::uint64_t connection_id);
    // Drops what waits and joins the workers (the running jobs finish). Safe to repeat.
    void stop();

    struct Stats {
        std::size_t waiting = 0;
        std::size_t running = 0;
        std::uint64_t finished = 0;
        std::uint64_t dropped = 0;     // closed connections and stop; queued ones once destroyed
        std::uint64_t refused = 0;     // Busy
        std::uint64_t pushed_out = 0;  // admitted, then made room for another caller
    };
    Stats stats() const;

  private:
    struct Job {
        std::uint64_t connection_id = 0;
        std::function<void()> run;
        std::function<void()> refuse;
    };
    struct Caller {
        std::deque<Job> jobs;
        Standing standing = Standing::Good;
    };
    using Turns = std::deque<std::string>;  // callers with waiting jobs, in serving order

    Turns& turns_of(Standing standing) REQUIRES(mutex_) {
        return turns_[standing == Standing::Good ? 0 : 1];
    }
    static void leave(Turns& turns, const std::string& caller);
    // The job a newcomer with `mine` waiting (in `standing`) may take the place of, taken out.
    std::optional<Job> push_out_for(std::size_t mine, Standing standing) REQUIRES(mutex_);
    void work();

    Limits limits_;
    ConnectionOpen connection_open_;
    mutable Mutex mutex_;
    std::condition_variable ready_;
    std::unordered_map<std::string, Caller> waiting_ GUARDED_BY(mutex_);
    std::array<Turns, 2> turns_ GUARDED_BY(mutex_);  // good standing first
    std::size_t waiting_count_ GUARDED_BY(mutex_) = 0;
    Stats stats_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelvaro::server
