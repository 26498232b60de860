#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "platform/json_store.h"
#include "platform/mutex.h"

namespace kelvaro {

// The day's quest progress in memory, and the one path that writes it to its file.
//
// Play time changes the progress on every frame, and a save (temporary file, fsync, rename)
// takes milliseconds, so the frame only edits the document in memory; a writer thread
// (`run`) saves the latest version behind it, at most once per `spacing`. `write_now` saves
// at once and returns when the file holds the change (a claim must be on disk before its
// reward is paid). Without a running writer thread, edits wait in memory for the next
// `request_write` or `write_now`, which then save on the caller.
class QuestFileWriter {
  public:
    explicit QuestFileWriter(std::filesystem::path file,
                             std::chrono::milliseconds spacing = std::chrono::seconds(1));
    QuestFileWriter(const QuestFileWriter&) = delete;
    QuestFileWriter& operator=(const QuestFileWriter&) = delete;

    // Runs `edit(document)` under the lock; when it returns true the document changed and
    // the writer thread saves it within `spacing`. Edits are short in-memory work: no file is
    // touched and, while the writer counts down its spacing, no thread is woken.
    template <typename Edit>
    bool edit(Edit&& edit) {
        bool changed = false;
        bool wake = false;
        {
            MutexLock lock(mutex_);
            changed = edit(document_);
            if (changed) {
                ++changes_;
                wake = idle_;
            }
        }
        if (wake) {
            wake_.notify_all();
        }
        return changed;
    }
    // A copy of the document as it is in memory.
    Json snapshot() const;

    // Saves every change made so far without waiting for the spacing: on the writer thread
    // when it runs (the caller goes on), else on the caller.
    void request_write();
    // Saves every change made so far and returns once the file holds them.
    void write_now();
    // The writer thread's body: saves changes behind the callers until `stop`, then saves
    // what is left and returns.
    void run(std::stop_token stop);

    // Saves completed, whether they worked or not.
    std::uint64_t writes() const;
    const std::filesystem::path& file() const { return file_; }

  private:
    struct PendingWrite {
        Json document;
        std::uint64_t version = 0;
    };
    // The document to save when it holds unsaved changes and no other save runs; the caller
    // saves it without the lock and then calls `finish_write`.
    std::optional<PendingWrite> take_pending() REQUIRES(mutex_);
    void save(const PendingWrite& pending) const;
    void finish_write(std::uint64_t version) REQUIRES(mutex_);
    // `save`, then `finish_write` under the lock, then wakes the waiters.
    void write_out(const PendingWrite& pending) EXCLUDES(mutex_);

    const std::filesystem::path file_;
    const std::chrono::milliseconds spacing_;
    mutable Mutex mutex_;
    std::condition_variable_any wake_;
    Json document_ GUARDED_BY(mutex_) = Json::object();
    std::uint64_t changes_ GUARDED_BY(mutex_) = 0;
    std::uint64_t written_ GUARDED_BY(mutex_) = 0;
    bool urgent_ GUARDED_BY(mutex_) = false;
    bool writing_ GUARDED_BY(mutex_) = false;
    bool running_ GUARDED_BY(mutex_) = false;
    bool idle_ GUARDED_BY(mutex_) = false;  // the writer waits for a first change
    std::uint64_t writes_ GUARDED_BY(mutex_) = 0;
    std::chrono::steady_clock::time_point last_write_ GUARDED_BY(mutex_) =
        std::chrono::steady_clock::time_point::min();
};

}  // namespace kelvaro
