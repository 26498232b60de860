#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/mutex.h"
#include "server/lobbies/match_runner.h"
#include "server/matches/match_records.h"
#include "server/matches/server_match.h"
#include "server/periodic_task.h"
#include "server/server_metrics.h"
#include "server/storage/player_store.h"
#include "server/transport/connection_registry.h"

namespace kelvaro::server {

// Where a member of a running match stands, as the lobbies and the push connections say.
enum class MemberPresence { Present, Offline, Left };

// What the runner asks of the lobbies, set once before its threads start.
struct MatchRunnerHooks {
    // Each member's presence, in the order given; none when the lobby has gone (its close
    // ends the match).
    std::function<std::vector<MemberPresence>(std::int64_t server_id,
                                              const std::vector<std::int64_t>& player_ids)>
        presence;
    // The match of the lobby has ended and is booked: the lobby waits for its next start.
    std::function<void(std::int64_t server_id)> match_ended;
};

// What the runner uses of the server.
struct MatchRunnerParts {
    Clock& clock;
    PlayerStore& players;
    ConnectionRegistry& connections;
    MatchRecords records;
};

// The matches the server runs itself. A few ticker threads (SERVER_MATCH_TICKERS) tick every
// match between them at SERVER_MATCH_TICK_RATE and push each state to its members' identified
// connections; one bookkeeping thread looks at the members' presence and pays what the
// matches earned, once a second, and books the matches that ended.
class ServerMatchRunner final : public MatchRunner {
  public:
    explicit ServerMatchRunner(MatchRunnerParts parts);
    ~ServerMatchRunner() override;
    ServerMatchRunner(const ServerMatchRunner&) = delete;
    ServerMatchRunner& operator=(const ServerMatchRunner&) = delete;

    void set_hooks(MatchRunnerHooks hooks) { hooks_ = std::move(hooks); }
    // Starts the tickers and the bookkeeping.
    void start_threads();
    // Ends every running match (its members get its last state) and books them all.
    void stop();

    std::optional<std::string> start(const Lobby& lobby) override;
    void lobby_closed(std::int64_t server_id) override;

    // A member's input for the match of `server_id`.
    InputVerdict take_input(std::int64_t server_id, std::int64_t player_id, const MatchInput& input,
                            double now);
    std::size_t running() const;
    // How long each match's ticks took (the step and the push of its state).
    HistogramSnapshot tick_times() const { return tick_times_.snapshot(); }
    // One bookkeeping pass (the bookkeeping thread's work; tests call it directly too).
    void keep_books();

  private:
    using Shard = std::map<std::int64_t, std::shared_ptr<ServerMatch>>;
    void tick_loop(const std::stop_token& stop, std::size_t shard);
    void tick_round(std::size_t shard, std::vector<std::shared_ptr<ServerMatch>>& round);
    void push_state(const ServerMatch& match, const std::shared_ptr<const std::string>& frame);
    std::shared_ptr<ServerMatch> find(std::int64_t server_id) const;
    void look_at_presence(ServerMatch& match, double now) REQUIRES(books_mutex_);
    void book(ServerMatch& match, double now) REQUIRES(books_mutex_);

    MatchRunnerParts parts_;
    MatchRunnerHooks hooks_;
    mutable Mutex mutex_;
    std::vector<Shard> shards_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<ServerMatch>> finished_ GUARDED_BY(mutex_);
    // One bookkeeping pass at a time. Per (server id, player id): since when the member has
    // had no push connection.
    Mutex books_mutex_ ACQUIRED_BEFORE(mutex_);
    std::map<std::pair<std::int64_t, std::int64_t>, double> absent_since_ GUARDED_BY(books_mutex_);
    LatencyHistogram tick_times_;
    std::vector<std::jthread> tickers_;
    std::optional<PeriodicTask> bookkeeping_;
};

}  // namespace kelvaro::server
