#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelvaro::server {

// Password hashing work on a few threads of its own. Every caller (an address) has its own
// queue and the workers serve the callers in turn, so a caller asking for many hashes waits
// behind itself, not in front of everybody else. Bounded in all and per caller; when the whole
// queue is full, a caller with fewer waiting jobs takes the place of the newest job of the
// caller with the most. The work of a connection that closes is dropped before it runs.
class HashQueue {
  public:
    struct Limits {
        std::size_t max_waiting = 32;
        std::size_t max_waiting_per_caller = 4;
    };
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
    // job is pushed out of a full queue.
    Admission submit(const std::string& caller, std::uint64_t connection_id,
                     std::function<void()> job, std::function<void()> refuse = {});
    // Drops what waits for this connection. Call it when the connection closes.
    void drop_connection(std::uint64_t connection_id);
    // Drops what waits and joins the workers (the running jobs finish). Safe to repeat.
    void stop();

    struct Stats {
        std::size_t waiting = 0;
        std::size_t running = 0;
        std::uint64_t finished = 0;
        std::uint64_t dropped = 0;     // closed connections and stop
        std::uint64_t refused = 0;     // Busy
        std::uint64_t pushed_out = 0;  // admitted, then made room for a smaller caller
    };
    Stats stats() const;

  private:
    struct Job {
        std::uint64_t connection_id = 0;
        std::function<void()> run;
        std::function<void()> refuse;
    };
    // The newest job of the caller with the most waiting, when it has at least two more than
    // `mine`; that caller leaves the turns when it has no job left.
    std::optional<Job> push_out_for(std::size_t mine);
    void work();

    Limits limits_;
    ConnectionOpen connection_open_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::unordered_map<std::string, std::deque<Job>> waiting_;
    std::deque<std::string> turns_;  // callers with waiting jobs, in serving order
    std::size_t waiting_count_ = 0;
    Stats stats_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelvaro::server
