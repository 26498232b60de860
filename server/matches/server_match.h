#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/field_geometry.h"
#include "match/match_state.h"
#include "match/match_tick.h"
#include "platform/clock.h"
#include "platform/mutex.h"
#include "server/matches/match_input.h"

namespace kelvaro::server {

// Who plays in a server-run match: a lobby member as the match started, with the game
// session the server opened for them.
struct MatchMemberInfo {
    std::int64_t player_id = 0;
    std::string username;  // as stored
    std::string color = "blue";
    std::string rank = "player";
    std::int64_t session_id = 0;
};

// What the bookkeeping takes from a match: kill coins not yet paid to each member's session
// and, once the match is over, every member's final figures.
struct MatchAccount {
    std::int64_t player_id = 0;
    std::int64_t session_id = 0;
    std::int64_t unpaid_kill_coins = 0;
    std::int64_t kills = 0;
    std::int64_t power_ups = 0;
};
struct MatchBooks {
    std::vector<MatchAccount> members;
    bool over = false;
    std::string reason;
    std::int64_t score = 0;
    int level = 1;
};

enum class InputVerdict { Taken, NotAMember, TooFast, Over };

// One match the server runs: the shared match rules over the members' latest inputs, one tick
// at a time. Inputs come from request workers, ticks from a ticker thread, presence and
// payments from the bookkeeping: everything goes through one lock, held only for memory work.
class ServerMatch {
  public:
    ServerMatch(std::int64_t server_id, std::string map, std::vector<MatchMemberInfo> members,
                std::shared_ptr<const std::vector<IntRect>> scenery, double now,
                std::uint32_t seed);

    std::int64_t server_id() const { return server_id_; }
    const std::vector<MatchMemberInfo>& members() const { return members_; }
    std::vector<std::int64_t> member_ids() const;

    // The member's keys and pointer for the next tick (the latest input wins).
    InputVerdict take_input(std::int64_t player_id, const MatchInput& input, double now);

    // One tick at `now` and the "match_state" frame after it; once the match has ended the
    // frame is its last state and `over` is set (later calls return no frame).
    struct Tick {
        std::shared_ptr<const std::string> frame;
        bool over = false;
    };
    Tick tick(double now);

    // The member has gone (left the lobby, or no push connection for too long): its keys are
    // let go, and it no longer keeps the match going.
    void mark_gone(std::int64_t player_id);
    // Ends the match at its next tick (the lobby closed, the server stops).
    void finish(const std::string& reason);
    bool over() const;

    // Takes the kill coins earned since the last call; the first call after the match is over
    // also says so (`over`), for its final figures to be booked once.
    MatchBooks take_books();

  private:
    struct Seat {
        MatchMemberInfo info;
        InputBucket bucket;
        std::int64_t kills = 0;
        std::int64_t kill_coins = 0;
        std::int64_t paid_kill_coins = 0;
        std::int64_t power_ups = 0;
        bool gone = false;
    };
    Seat* seat_of(std::int64_t player_id) REQUIRES(mutex_);
    Seat* seat_named(const std::string& username) REQUIRES(mutex_);
    void count_figures(const TickReport& report) REQUIRES(mutex_);
    bool everybody_out() const REQUIRES(mutex_);
    // At most one player alive and in, and no enemy on the field.
    bool nothing_to_fight() const REQUIRES(mutex_);

    const std::int64_t server_id_;
    const std::string map_;
    const std::vector<MatchMemberInfo> members_;
    const std::shared_ptr<const std::vector<IntRect>> scenery_;

    mutable Mutex mutex_;
    MatchState state_ GUARDED_BY(mutex_);
    std::vector<Seat> seats_ GUARDED_BY(mutex_);
    RandomEngine rng_ GUARDED_BY(mutex_);
    std::string end_reason_ GUARDED_BY(mutex_);
    // Since when nothing_to_fight() has held (server clock); none while it does not.
    std::optional<double> alone_since_ GUARDED_BY(mutex_);
    bool final_sent_ GUARDED_BY(mutex_) = false;
    bool books_closed_ GUARDED_BY(mutex_) = false;
};

}  // namespace kelvaro::server
