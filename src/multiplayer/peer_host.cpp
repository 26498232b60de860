/*
 * Runs a player-hosted match, as a loop meant for a thread of its own. run_host_loop gives the
 * listener and the starting state to a HostLoop, whose ticks take in client messages, add the
 * host's own input, simulate, then send out the resulting state and mirror it into the host's
 * view. The loop owns the match state; it is steered from outside by the is_match_host flag and
 * the stop token, and reads the local input as a snapshot. When joins are checked, the backend
 * requests go to background tasks, so a slow reply does not hold up a tick.
 */
#include "multiplayer/peer_host.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <vector>

#include "backend/response_helpers.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/main_thread_inbox.h"
#include "match/match_tick.h"
#include "match/peer_messages.h"
#include "match/wire_codec.h"
#include "multiplayer/host_connections.h"
#include "multiplayer/host_view_mirror.h"
#include "multiplayer/join_verifier.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/peer_match_state.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

using SteadyClock = std::chrono::steady_clock;
// At 30 ticks a second this is 33,333 microseconds; the integer division drops the remainder.
constexpr auto TICK = std::chrono::microseconds(1'000'000 / MATCH_TICK_RATE);
constexpr double VERIFY_TIMEOUT = 3.0;  // seconds
constexpr std::chrono::milliseconds END_PAUSE{3000};
constexpr double LOBBY_SIZE_TIMEOUT = 3.0;  // seconds
// What a lobby whose size could not be read is taken to hold.
constexpr std::size_t DEFAULT_LOBBY_SIZE = 4;

// The backend's answer to "verify_lobby_member" for one joiner.
JoinVerifier::Check backend_check(const BackendAddresses& addresses, const Json& host_auth,
                                  const Json& server_id) {
    // The captures are copies, because the check runs later on a background task, when the
    // caller's arguments may be gone. A join without a username is sent with an empty one.
    return [addresses, host_auth, server_id](const JoinMessage& join) {
        Json payload = host_auth;
        payload["server_id"] = server_id;
        payload["member_username"] = join.username.value_or("");
        payload["member_token"] = join.token;
        const auto reply = ws_request(addresses, "verify_lobby_member", payload, VERIFY_TIMEOUT);
        if (!reply) {
            return JoinVerdict{false, "", "", "no reply"};
        }
        const auto member = reply->find("member");
        // An "ok" without a member object still counts as a refusal: the accepted name and rank
        // come from that object, not from the join message.
        if (reply->value("status", "") != "ok" || member == reply->end() || !member->is_object()) {
            return JoinVerdict{false, "", "", reply->value("msg", std::string("refused"))};
        }
        return JoinVerdict{true, member->value("username", ""), member->value("rank", ""), ""};
    };
}

// The lobby's player limit from the backend, which the host's connections are capped to;
// none when it cannot be read. Any thread (it touches nothing of the client).
std::optional<std::size_t> read_lobby_size(const BackendAddresses& addresses, Json payload) {
    // A field of the wrong type throws a JSON exception, which ends as nullopt just like a refused
    // request or a missing reply.
    try {
        const auto reply = ws_request(addresses, "get_lobby", payload, LOBBY_SIZE_TIMEOUT);
        if (reply && reply->value("status", "") == "ok") {
            const Json server =
                reply->value("data", Json::object()).value("server", Json::object());
            // A missing limit counts as 4 and 0 gives LARGEST_LOBBY; other values are raised to at
            // least 2, so 1 gives 2 and 10 stays 10. The result is never 0, which lobby_size_
            // reserves for "nothing to take".
            const int max_players = server.value("max_players", 4);
            return max_players == 0 ? LARGEST_LOBBY
                                    : static_cast<std::size_t>(std::max(2, max_players));
        }
    } catch (const std::exception& error) {
        log_warning(std::string("Could not read the lobby's size: ") + error.what());
    }
    return std::nullopt;
}

// The scenery of the map in play, asked again only when the map or the window changes.
class SceneryFor {
  public:
    // The returned reference points into this object, and its contents change on the next call
    // with another map or window size.
    const std::vector<IntRect>& get(Client& client, const LocalMatchInput& local) {
        if (!loaded_ || local.map != map_ || local.width != width_ || local.height != height_) {
            loaded_ = true;
            map_ = local.map;
            width_ = local.width;
            height_ = local.height;
            boxes_.clear();
            boxes_ = client.shell.play->scenery_hitboxes(width_, height_, map_, BOTTOM_BAR_HEIGHT);
        }
        return boxes_;
    }

  private:
    bool loaded_ = false;
    std::string map_;
    int width_ = 0;
    int height_ = 0;
    std::vector<IntRect> boxes_;
};

// The aggregate is filled by position, so this order has to follow the field order of
// HostLocalInput.
HostLocalInput host_input(const LocalMatchInput& local) {
    return HostLocalInput{local.keys.left,  local.keys.right, local.keys.up, local.keys.down,
                          local.keys.shoot, local.mouse.x,    local.mouse.y, local.weapon};
}

// The toasts of this tick on the host's own screen too.
void show_toasts(Client& client, const MatchState& state) {
    for (const MatchNotice& notice : state.notifications) {
        client.game.notifications.add(notice.text, notice.color, notice.time);
    }
}

// The host's match ended: the game's thread takes the player back to the lobby.
struct HostMatchEnded {};

class HostMatchEvents final : public InboxReceiver<HostMatchEnded> {
  public:
    explicit HostMatchEvents(Client& client) : client_(client) {}
    void receive(HostMatchEnded) override {
        if (client_.game.match.is_match_host) {  // not left meanwhile, nor a new role begun
            return_after_match(client_);
        }
    }

  private:
    Client& client_;
};

// Holds one hosted match from construction until run returns. A null host_auth leaves verifier_
// empty: joins are then not checked, and the connection limit stays the one given in the setup.
class HostLoop {
  public:
    HostLoop(Client& client, std::unique_ptr<TcpListener> listener, HostLoopSetup setup)
        : client_(client),
          listener_(std::move(listener)),
          host_name_(std::move(setup.host_name)),
          state_(std::move(setup.state)),
          connections_(setup.max_connections,
                       std::chrono::duration<double>(client.peer->settings.join_deadline).count()) {
        if (!setup.host_auth.is_null()) {
            BackgroundTasks& tasks = client.online.tasks;
            verifier_.emplace(
                backend_check(client.online.addresses, setup.host_auth, setup.server_id),
                [&tasks](std::function<void()> task) { tasks.run(std::move(task)); });
            Json payload = setup.host_auth;
            payload["id"] = setup.server_id;
            // The task has its own copies and a share of lobby_size_, so it may finish after this
            // loop is gone. A failed read stores 4 instead of leaving the larger starting cap in
            // force.
            tasks.run([addresses = client.online.addresses, payload = std::move(payload),
                       size = lobby_size_] {
                *size = read_lobby_size(addresses, payload).value_or(DEFAULT_LOBBY_SIZE);
            });
        }
        const double now = client.clock.epoch_seconds();
        rng_.seed(static_cast<std::uint32_t>(static_cast<std::int64_t>(now * 1000.0) & 0xFFFFFFFF));
        // Carries on from the stored tick count, which tick() writes back, so a new match does not
        // restart the numbering.
        state_.tick = client.peer->match_tick.load();
    }

    void run(const std::stop_token& stop) {
        bool over = false;
        while (!stop.stop_requested() && client_.game.match.is_match_host && !over) {
            const auto started = SteadyClock::now();
            over = tick(stop);
            if (!over) {
                // Only the rest of the tick is slept, in whole milliseconds: 5 ms of work leaves
                // 28,333 microseconds, so 28 ms. Work of 40 ms would give a negative rest, which
                // becomes 0; the lost time is not caught up.
                sleep_unless_stopped(stop, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::max(SteadyClock::duration::zero(),
                                                        TICK - (SteadyClock::now() - started))));
            }
        }
        // A match that ended inside tick() has already sent its "match_end" with "all_dead", even
        // when a stop cut the pause short, so this one is skipped.
        if (!over) {
            connections_.send_to_all(encode_match_end("host_left", state_.wave));
        }
        client_.game.match.is_match_host = false;
    }

  private:
    // One tick; true when the match is over.
    bool tick(const std::stop_token& stop) {
        // The time and the input snapshot are taken once, so the message rules, the simulation and
        // the mirrored view of this tick agree on them.
        const double now = client_.clock.epoch_seconds();
        const LocalMatchInput local = client_.match_input.get();
        const PeerMessageRules rules{host_name_,  {},           verifier_.has_value(),
                                     local.width, local.height, now};
        // The join deadline is a matter of the network, not of the game: real time.
        const double real_now =
            std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
        // The exchange takes the size and leaves 0 behind, so the cap is applied once, in the
        // first tick after the background task has stored it.
        if (const std::size_t size = lobby_size_->exchange(0); size != 0) {
            connections_.cap_connections(size);
        }
        connections_.accept_from(*listener_, real_now);
        // Clients are read before the simulation, so input that has arrived can count in this
        // tick. The verifier pointer is null when joins are not checked.
        connections_.read_all(state_, rules, verifier_ ? &*verifier_ : nullptr);
        if (verifier_) {
            connections_.settle_joins(state_, rules, *verifier_);
        }
        connections_.close_unjoined(real_now);
        apply_host_input(state_, host_name_, host_input(local));
        const TickEnv env{now,
                          local.width,
                          local.height,
                          local.map,
                          local.damage_multiplier,
                          scenery_.get(client_, local),
                          rng_};
        const TickReport report = simulate_tick(state_, env);
        for (const std::string& line : report.diagnostics) {
            std::cout << line << '\n';
        }
        // The last tick sends no "state" line; end_match shows its toasts and sends "match_end"
        // instead.
        if (report.match_over) {
            end_match(stop);
            return true;
        }
        // Encoding, toasts and mirror all read the state before end_tick closes the tick. The line
        // is encoded once and shared by all receivers.
        const std::string line = encode_state(state_);
        show_toasts(client_, state_);
        mirror_host_view(client_.game, state_, host_name_,
                         static_cast<std::int64_t>(client_.clock.ticks_ms()), now);
        connections_.send_to_players(line, verifier_.has_value());
        end_tick(state_);
        client_.peer->match_tick = state_.tick;
        return false;
    }

    // The pause blocks the loop's own thread, so no connection is accepted or read during it.
    // "match_end" is sent before the pause, so clients need not wait for it.
    void end_match(const std::stop_token& stop) {
        show_toasts(client_, state_);
        connections_.send_to_all(encode_match_end("all_dead", state_.wave));
        log_info("[HOST] Match over at wave " + std::to_string(state_.wave));
        end_tick(state_);
        client_.peer->match_tick = state_.tick;
        if (sleep_unless_stopped(stop, END_PAUSE)) {
            return;
        }
        // The screen changes on the game's thread; the host role ends here.
        client_.inbox.post<HostMatchEnded>(ended_, HostMatchEnded{});
    }

    // Must stay declared before ended_, whose initializer uses it.
    Client& client_;
    std::shared_ptr<HostMatchEvents> ended_ = std::make_shared<HostMatchEvents>(client_);
    std::unique_ptr<TcpListener> listener_;
    std::string host_name_;
    MatchState state_;
    HostConnections connections_;
    std::optional<JoinVerifier> verifier_;
    // The lobby's size once the backend said it (0 until then, or once taken).
    std::shared_ptr<std::atomic<std::size_t>> lobby_size_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    SceneryFor scenery_;
    RandomEngine rng_;
};

}  // namespace

void run_host_loop(Client& client, std::unique_ptr<TcpListener> listener, HostLoopSetup setup,
                   std::stop_token stop) {
    // Without a listener there is nothing to run, but the caller has already raised the host flag,
    // so it is lowered here.
    if (!listener) {
        client.game.match.is_match_host = false;
        return;
    }
    HostLoop loop(client, std::move(listener), std::move(setup));
    loop.run(stop);
}

}  // namespace kelvaro
