/*
 * Runs submitted jobs on a fixed set of threads and shares those threads between callers. submit
 * files a job under its caller and gives the caller a place in one of two turn lines; work takes
 * the caller at the front, runs one of its jobs and sends it to the back if it has more. All of
 * this rests on one rule kept under mutex_: a caller is in waiting_ exactly while it has jobs, its
 * name then stands once in the line of its standing, and waiting_count_ is the sum of the jobs.
 * Jobs are moved out from under the lock before they run or are destroyed.
 */
#include "server/credentials/hash_queue.h"

#include <algorithm>
#include <exception>

#include "server/server_log.h"

namespace kelvaro::server {

HashQueue::HashQueue(int workers, Limits limits, ConnectionOpen connection_open)
    : limits_(limits), connection_open_(std::move(connection_open)) {
    // Both limits are raised to at least 1: with a 0 in either, submit would answer Busy even on
    // an empty queue.
    limits_.max_waiting = std::max<std::size_t>(1, limits_.max_waiting);
    limits_.max_waiting_per_caller = std::max<std::size_t>(1, limits_.max_waiting_per_caller);
    for (int i = 0; i < std::max(1, workers); ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

HashQueue::~HashQueue() {
    // The threads must be joined before workers_ is destroyed, since destroying a joinable
    // std::thread ends the program.
    stop();
}

void HashQueue::leave(Turns& turns, const std::string& caller) {
    // `caller` must not refer to an element of `turns`, because std::remove shifts the names while
    // it compares. Callers pass a key of waiting_ or the submitted name.
    turns.erase(std::remove(turns.begin(), turns.end(), caller), turns.end());
}

std::optional<HashQueue::Job> HashQueue::push_out_for(std::size_t mine, Standing standing) {
    auto longest = waiting_.end();
    auto longest_doubtful = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const std::size_t size = it->second.jobs.size();
        if (longest == waiting_.end() || size > longest->second.jobs.size()) {
            longest = it;
        }
        if (it->second.standing == Standing::Doubtful &&
            (longest_doubtful == waiting_.end() || size > longest_doubtful->second.jobs.size())) {
            longest_doubtful = it;
        }
    }
    auto victim = waiting_.end();
    // A newcomer in good standing displaces a doubtful caller however few jobs that one has, even
    // a single one.
    if (standing == Standing::Good && longest_doubtful != waiting_.end()) {
        victim = longest_doubtful;
    } else if (longest != waiting_.end() && longest->second.jobs.size() >= mine + 2) {
        // The gap of two keeps an exchange from merely swapping places: a newcomer with 1 waiting
        // takes from a caller with 3 and both end at 2, while a caller with 2 is left alone.
        victim = longest;
    }
    if (victim == waiting_.end()) {
        return std::nullopt;
    }
    Job job = std::move(victim->second.jobs.back());
    victim->second.jobs.pop_back();
    if (victim->second.jobs.empty()) {
        // The name leaves its line before the erase, which destroys the key passed here. A name
        // left behind would send work() to a caller that is no longer in waiting_.
        leave(turns_of(victim->second.standing), victim->first);
        waiting_.erase(victim);
    }
    --waiting_count_;
    ++stats_.pushed_out;
    return job;
}

HashQueue::Admission HashQueue::submit(const std::string& caller, std::uint64_t connection_id,
                                       std::function<void()> job, std::function<void()> refuse,
                                       Standing standing) {
    // A refused `job` is destroyed with the parameter, after the lock is released: what it
    // holds may take locks of its own when it goes.
    std::optional<Job> pushed_out;
    {
        MutexLock lock(mutex_);
        if (stopping_) {
            return Admission::Gone;
        }
        // Checked under the queue's lock: a connection that closes after this point finds the
        // job queued and drops it; one that closed before is seen here.
        if (connection_id != 0 && connection_open_ && !connection_open_(connection_id)) {
            ++stats_.dropped;
            return Admission::Gone;
        }
        const auto found = waiting_.find(caller);
        const std::size_t mine = found == waiting_.end() ? 0 : found->second.jobs.size();
        if (mine >= limits_.max_waiting_per_caller) {
            ++stats_.refused;
            return Admission::Busy;
        }
        // The caller's own limit was checked first, so a caller at that limit cannot take
        // another's place. After an exchange the new job brings waiting_count_ back to what it
        // was.
        if (waiting_count_ >= limits_.max_waiting) {
            pushed_out = push_out_for(mine, standing);
            if (!pushed_out) {
                ++stats_.refused;
                return Admission::Busy;
            }
        }
        // Looked up afresh, since push_out_for may have erased entries, even this caller's own if
        // its only job was filed as doubtful.
        Caller& entry = waiting_[caller];
        if (entry.jobs.empty()) {
            turns_of(standing).push_back(caller);
        } else if (entry.standing != standing) {
            // Its turn moves to the other line, at the back.
            leave(turns_of(entry.standing), caller);
            turns_of(standing).push_back(caller);
        }
        entry.standing = standing;
        entry.jobs.push_back(Job{connection_id, std::move(job), std::move(refuse)});
        ++waiting_count_;
    }
    ready_.notify_one();
    // Called with the lock released, so `refuse` may itself use the queue.
    if (pushed_out && pushed_out->refuse) {
        pushed_out->refuse();
    }
    return Admission::Queued;
}

void HashQueue::drop_connection(std::uint64_t connection_id) {
    if (connection_id == 0) {
        return;
    }
    std::vector<Job> dropped;
    {
        MutexLock lock(mutex_);
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            auto& jobs = it->second.jobs;
            for (auto job = jobs.begin(); job != jobs.end();) {
                if (job->connection_id == connection_id) {
                    dropped.push_back(std::move(*job));
                    job = jobs.erase(job);
                } else {
                    ++job;
                }
            }
            if (jobs.empty()) {
                leave(turns_of(it->second.standing), it->first);
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
        // Lowered under the same lock as the erasures, so no worker wakes to a count with no job
        // behind it.
        waiting_count_ -= dropped.size();
    }
    if (dropped.empty()) {
        return;
    }
    // Destroyed outside the lock, and counted once gone: what a job holds (a place in the
    // login throttle, a connection) is given back by then.
    const std::size_t count = dropped.size();
    dropped.clear();
    MutexLock lock(mutex_);
    stats_.dropped += count;
}

void HashQueue::stop() {
    std::vector<Job> dropped;
    {
        MutexLock lock(mutex_);
        if (stopping_ && workers_.empty()) {
            return;
        }
        // Set under the mutex the workers wait with, so none can miss it between testing the
        // condition and going to sleep. From here on submit answers Gone.
        stopping_ = true;
        for (auto& [caller, entry] : waiting_) {
            for (auto& job : entry.jobs) {
                dropped.push_back(std::move(job));
            }
        }
        waiting_.clear();
        for (auto& turns : turns_) {
            turns.clear();
        }
        waiting_count_ = 0;
    }
    ready_.notify_all();
    const std::size_t count = dropped.size();
    dropped.clear();
    {
        MutexLock lock(mutex_);
        stats_.dropped += count;
    }
    // Joined without the lock, which a worker needs to see stopping_ and to count its last job.
    for (auto& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    workers_.clear();
}

HashQueue::Stats HashQueue::stats() const {
    MutexLock lock(mutex_);
    Stats copy = stats_;
    // stats_.waiting is never updated; the figure is filled in here from waiting_count_.
    copy.waiting = waiting_count_;
    return copy;
}

void HashQueue::work() {
    for (;;) {
        Job job;
        {
            UniqueMutexLock lock(mutex_);
            ready_.wait(lock.native(),
                        [this]() REQUIRES(mutex_) { return stopping_ || waiting_count_ > 0; });
            // Tested before a turn is taken: stop() has emptied the lines, so there would be no
            // front() to read.
            if (stopping_) {
                return;
            }
            // The first caller in line gets one job, then goes to the back of its line if it
            // has more; the good-standing line goes first.
            Turns& turns =
                turns_of(turns_of(Standing::Good).empty() ? Standing::Doubtful : Standing::Good);
            // A count above 0 guarantees a name here. With A (two jobs) and B (one) in the good
            // line and C (one) in the doubtful line, the order is A, B, A, C if nothing new
            // arrives.
            std::string caller = std::move(turns.front());
            turns.pop_front();
            auto entry = waiting_.find(caller);
            job = std::move(entry->second.jobs.front());
            entry->second.jobs.pop_front();
            if (entry->second.jobs.empty()) {
                waiting_.erase(entry);
            } else {
                turns.push_back(std::move(caller));
            }
            // Both counts change under one lock, so stats() never finds the job in neither of
            // them.
            --waiting_count_;
            ++stats_.running;
        }
        // A std::exception costs only this job; leaving the thread function, it would end the
        // program.
        try {
            job.run();
        } catch (const std::exception& error) {
            server_log_error(std::string("password check failed: ") + error.what());
        }
        job.run = nullptr;  // release what it holds before counting it finished
        job.refuse = nullptr;
        MutexLock lock(mutex_);
        --stats_.running;
        ++stats_.finished;
    }
}

}  // namespace kelvaro::server
