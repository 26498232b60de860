/*
 * Moves a JSON document from memory to disk, one save at a time. `changes_` numbers the edits and
 * `written_` the newest one a save has dealt with, so unequal values mean work is waiting. A save
 * copies the document under the mutex, writes it with the mutex free, then records its version and
 * wakes the waiters. The writer thread and callers that save for themselves go through the same
 * steps.
 */
#include "economy/quest_file_writer.h"

#include <algorithm>
#include <exception>

#include "platform/client_logging.h"

namespace kelvaro {

QuestFileWriter::QuestFileWriter(std::filesystem::path file, std::chrono::milliseconds spacing)
    : file_(std::move(file)), spacing_(spacing) {}

Json QuestFileWriter::snapshot() const {
    MutexLock lock(mutex_);
    return document_;
}

std::uint64_t QuestFileWriter::writes() const {
    MutexLock lock(mutex_);
    return writes_;
}

// The version travels with the copy, so edits made during the save stay pending: copied at 5 and
// edited to 6, the save sets `written_` to 5 and 6 is still due. A caller that gets a value must
// reach `finish_write`, or `writing_` holds up later saves.
std::optional<QuestFileWriter::PendingWrite> QuestFileWriter::take_pending() {
    if (writing_ || written_ == changes_) {
        return std::nullopt;
    }
    writing_ = true;
    urgent_ = false;
    return PendingWrite{document_, changes_};
}

void QuestFileWriter::save(const PendingWrite& pending) const {
    try {
        save_json(file_, pending.document);
    } catch (const std::exception& error) {
        // The game goes on; the next change saves the whole day again.
        log_exception("Failed to save quest progress", error);
    }
}

void QuestFileWriter::finish_write(std::uint64_t version) {
    writing_ = false;
    written_ = std::max(written_, version);
    ++writes_;
    last_write_ = std::chrono::steady_clock::now();
}

void QuestFileWriter::request_write() {
    bool delegated = false;
    {
        MutexLock lock(mutex_);
        delegated = running_;
        urgent_ = urgent_ || delegated;
    }
    if (delegated) {
        wake_.notify_all();
    } else {
        write_now();
    }
}

void QuestFileWriter::write_now() {
    std::optional<PendingWrite> pending;
    {
        UniqueMutexLock lock(mutex_);
        // Fixed here so that edits made by others during the wait cannot prolong it.
        const std::uint64_t wanted = changes_;
        if (running_) {
            urgent_ = true;
            wake_.notify_all();
            // `!running_` ends the wait when the thread stops first; what is left is then saved
            // below on the caller.
            wake_.wait(lock.native(),
                       [&]() REQUIRES(mutex_) { return written_ >= wanted || !running_; });
        }
        wake_.wait(lock.native(), [this]() REQUIRES(mutex_) { return !writing_; });
        pending = take_pending();
    }
    if (pending) {
        write_out(*pending);
    }
}

void QuestFileWriter::write_out(const PendingWrite& pending) {
    save(pending);
    {
        MutexLock lock(mutex_);
        finish_write(pending.version);
    }
    wake_.notify_all();
}

void QuestFileWriter::run(std::stop_token stop) {
    for (;;) {
        std::optional<PendingWrite> pending;
        {
            UniqueMutexLock lock(mutex_);
            running_ = true;
            idle_ = true;
            // The result is the condition, not the reason for waking, so a stop with unsaved
            // changes goes on to one more save.
            const bool changed = wake_.wait(lock.native(), stop, [this]() REQUIRES(mutex_) {
                return changes_ != written_ && !writing_;
            });
            idle_ = false;
            if (!changed) {
                // Stopped with everything saved.
                running_ = false;
                lock.unlock();
                wake_.notify_all();
                return;
            }
            // Coalesce: the changes of the next moments go out with this save.
            wake_.wait_until(lock.native(), stop, last_write_ + spacing_,
                             [this]() REQUIRES(mutex_) { return urgent_; });
            wake_.wait(lock.native(), [this]() REQUIRES(mutex_) { return !writing_; });
            pending = take_pending();
        }
        if (pending) {
            write_out(*pending);
        }
    }
}

}  // namespace kelvaro
