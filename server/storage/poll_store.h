#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_store.h"
#include "server/storage/database.h"

namespace kelvaro::server {

inline constexpr std::size_t POLL_QUESTION_MAX = 200;  // characters
inline constexpr std::size_t POLL_LABEL_MAX = 80;      // characters
inline constexpr std::size_t POLL_ID_MAX = 64;         // characters
inline constexpr std::size_t POLL_OPTIONS_MAX = 10;
inline constexpr std::size_t ACTIVE_POLLS_LISTED = 20;

struct PollOptionRow {
    std::string id;
    std::string label;
    std::int64_t votes = 0;
};

struct PollRow {
    std::string id;
    std::string question;
    std::optional<double> closes_at;  // seconds since the epoch; none: open until closed
    std::vector<PollOptionRow> options;
    bool open_at(double now) const { return !closes_at || *closes_at > now; }
};

enum class VoteOutcome { counted, unknown_poll, closed, unknown_option, already_voted };

// The polls operators publish and the votes on them. A vote and its count change in one
// transaction, so the listed counts are always the votes recorded.
class PollStore {
  public:
    explicit PollStore(Database& db) : db_(db) {}

    // A new poll with options "1", "2", ... in the order given; returns its id.
    std::string create(const std::string& question, const std::vector<std::string>& labels,
                       std::optional<double> closes_at, double now);
    // Closes a poll now (one already closed keeps its time); false when there is none.
    bool close(const std::string& id, double now);
    // Replaces every poll (and every vote) by `polls`, ids and counts as given.
    void replace_all(const std::vector<PollRow>& polls, double now);
    std::vector<PollRow> list_all();
    // The polls still open at `now`, oldest first, at most ACTIVE_POLLS_LISTED.
    std::vector<PollRow> active(double now);
    std::optional<PollRow> find(const std::string& id);
    // The option the player voted for, by poll id.
    std::map<std::string, std::string> votes_of(std::int64_t player_id);
    VoteOutcome vote(const std::string& poll_id, std::int64_t player_id,
                     const std::string& option_id, double now);

  private:
    Database& db_;
};

// The wire shape: `id`, `question`, `options` (`id`, `label`, `votes`), `totalVotes`,
// `closes_at` (ISO 8601 UTC, or null).
Json poll_json(const PollRow& poll);

}  // namespace kelvaro::server
