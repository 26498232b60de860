/*
 * Holds one match and moves it forward a tick at a time: inputs are written onto the players in
 * the state, tick() steps that state and turns it into a frame, and take_books() hands out what
 * was earned. Seats keep the counters and the gone flag, state_.players keeps the playing figures,
 * and the username joins the two. An end reason comes from tick() or finish() and the first one
 * stays; the tick that sends it sets final_sent_, after which tick() returns no frame.
 */
#include "server/matches/server_match.h"

#include <algorithm>

#include "match/match_tick.h"
#include "server/matches/match_limits.h"
#include "server/matches/match_state_event.h"
#include "services/wave_rules.h"

namespace kelvaro::server {

ServerMatch::ServerMatch(std::int64_t server_id, std::string map,
                         std::vector<MatchMemberInfo> members,
                         std::shared_ptr<const std::vector<IntRect>> scenery, double now,
                         std::uint32_t seed)
    : server_id_(server_id),
      map_(std::move(map)),
      members_(std::move(members)),
      scenery_(std::move(scenery)),
      state_(new_match_state(now)),
      rng_(seed) {
    const auto [x, y] = match_start_position(SERVER_MATCH_WIDTH, SERVER_MATCH_HEIGHT);
    seats_.reserve(members_.size());
    // Each member gets a player under the username and a seat with the same username. take_input()
    // and mark_gone() rely on that pairing when they use the player they look up.
    for (const MatchMemberInfo& member : members_) {
        MatchPlayer player;
        player.x = x;
        player.y = y;
        player.color = member.color;
        player.rank = member.rank;
        player.mouse_x = SERVER_MATCH_WIDTH / 2;
        player.mouse_y = SERVER_MATCH_HEIGHT / 2;
        state_.players.put(member.username, std::move(player));
        seats_.push_back(Seat{member, InputBucket(MATCH_INPUT_BURST, MATCH_INPUTS_PER_SECOND)});
    }
}

std::vector<std::int64_t> ServerMatch::member_ids() const {
    std::vector<std::int64_t> ids;
    ids.reserve(members_.size());
    for (const MatchMemberInfo& member : members_) {
        ids.push_back(member.player_id);
    }
    return ids;
}

ServerMatch::Seat* ServerMatch::seat_of(std::int64_t player_id) {
    for (Seat& seat : seats_) {
        if (seat.info.player_id == player_id) {
            return &seat;
        }
    }
    return nullptr;
}

ServerMatch::Seat* ServerMatch::seat_named(const std::string& username) {
    for (Seat& seat : seats_) {
        if (seat.info.username == username) {
            return &seat;
        }
    }
    return nullptr;
}

InputVerdict ServerMatch::take_input(std::int64_t player_id, const MatchInput& input, double now) {
    MutexLock lock(mutex_);
    Seat* seat = seat_of(player_id);
    if (seat == nullptr || seat->gone) {
        return InputVerdict::NotAMember;
    }
    // finish() can set the reason before the last tick has set state_.ended, so both are tested.
    // This comes before the bucket, so an input refused here uses up no allowance.
    if (state_.ended || !end_reason_.empty()) {
        return InputVerdict::Over;
    }
    if (!seat->bucket.take(now)) {
        return InputVerdict::TooFast;
    }
    state_.players.find(seat->info.username)->take_controls(input);
    return InputVerdict::Taken;
}

// Kills and pickups whose name matches no seat count for nobody. Coins are added to a running
// total that is never reduced; take_books() works out the unpaid part.
void ServerMatch::count_figures(const TickReport& report) {
    for (const MatchKill& kill : report.kills) {
        if (Seat* seat = seat_named(kill.owner)) {
            seat->kills += 1;
            seat->kill_coins += kill.boss ? KILL_COINS_BOSS : KILL_COINS_ORDINARY;
        }
    }
    for (const MatchPickup& pickup : report.pickups) {
        if (Seat* seat = seat_named(pickup.player)) {
            seat->power_ups += 1;
        }
    }
}

// Dead and gone members both count as out, and a match without seats is out at once.
bool ServerMatch::everybody_out() const {
    for (const Seat& seat : seats_) {
        const MatchPlayer* player = state_.players.find(seat.info.username);
        if (!seat.gone && player != nullptr && player->alive()) {
            return false;
        }
    }
    return true;
}

bool ServerMatch::nothing_to_fight() const {
    if (!state_.enemies.empty()) {
        return false;
    }
    int in_play = 0;
    for (const Seat& seat : seats_) {
        const MatchPlayer* player = state_.players.find(seat.info.username);
        in_play += !seat.gone && player != nullptr && player->alive() ? 1 : 0;
    }
    return in_play <= 1;
}

ServerMatch::Tick ServerMatch::tick(double now) {
    MutexLock lock(mutex_);
    if (final_sent_) {
        return {};
    }
    if (end_reason_.empty()) {
        const TickEnv env{now, SERVER_MATCH_WIDTH, SERVER_MATCH_HEIGHT, map_, 1.0, *scenery_, rng_};
        const TickReport report = simulate_tick(state_, env);
        count_figures(report);
        // The order decides the reason when several hold: the rules' own end comes first, then
        // nobody left. The alone timer needs an unbroken stretch: set at 100, it ends the match at
        // the first tick where now has reached 100 + MATCH_ALONE_SECONDS, but one tick with
        // something to fight clears it.
        if (report.match_over) {
            end_reason_ = "all_dead";
        } else if (everybody_out()) {
            end_reason_ = "all_gone";
        } else if (!nothing_to_fight()) {
            alone_since_.reset();
        } else if (!alone_since_) {
            alone_since_ = now;
        } else if (now - *alone_since_ >= MATCH_ALONE_SECONDS) {
            end_reason_ = "no_opponents";
        }
    }
    Tick result;
    // Built before end_tick() gets the state and before ended is set here; the reason is passed
    // along separately.
    result.frame =
        std::make_shared<const std::string>(match_state_event(server_id_, state_, end_reason_));
    end_tick(state_);
    if (!end_reason_.empty()) {
        state_.ended = true;
        final_sent_ = true;
        result.over = true;
    }
    return result;
}

void ServerMatch::mark_gone(std::int64_t player_id) {
    MutexLock lock(mutex_);
    Seat* seat = seat_of(player_id);
    if (seat == nullptr || seat->gone) {
        return;
    }
    // The seat stays, so what the member earned is still booked, while take_input() now refuses
    // them.
    seat->gone = true;
    MatchPlayer* player = state_.players.find(seat->info.username);
    player->left = player->right = player->up = player->down = player->shoot = false;
}

void ServerMatch::finish(const std::string& reason) {
    MutexLock lock(mutex_);
    if (end_reason_.empty()) {
        end_reason_ = reason;
    }
}

bool ServerMatch::over() const {
    MutexLock lock(mutex_);
    return final_sent_;
}

MatchBooks ServerMatch::take_books() {
    MutexLock lock(mutex_);
    MatchBooks books;
    // True for one call only, the first after the final tick, because the next line remembers it.
    books.over = final_sent_ && !books_closed_;
    books_closed_ = final_sent_;
    books.reason = end_reason_;
    books.score = state_.score;
    books.level = state_.level;
    for (Seat& seat : seats_) {
        MatchAccount account;
        account.player_id = seat.info.player_id;
        account.session_id = seat.info.session_id;
        // With 50 coins earned and 30 paid this gives 20, and the next call gives 0 unless more
        // were earned. Kills and power-ups are handed out as totals instead.
        account.unpaid_kill_coins = seat.kill_coins - seat.paid_kill_coins;
        account.kills = seat.kills;
        account.power_ups = seat.power_ups;
        seat.paid_kill_coins = seat.kill_coins;
        books.members.push_back(account);
    }
    return books;
}

}  // namespace kelvaro::server
