/*
 * Runs a windowless client through matches played on the backend, feeding it push frames and
 * watching its flags, its play screen and the thread that sends its input. A match_start frame
 * takes the lobby into play and starts an input loop, or keeps the one already running;
 * match_state frames for that server then update the screen. Going to the menu stops the loop
 * before returning, while after the other endings it stops a little later, so those tests poll.
 * The later tests call single relay rounds against scripted peers, and the last one hands a state
 * from a second thread to the game's thread through the inbox.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/app_shell.h"
#include "core/client.h"
#include "economy/daily_quests.h"
#include "economy/quests_wiring.h"
#include "line_socket.h"
#include "multiplayer/multiplayer_wiring.h"
#include "multiplayer/relay_input_loop.h"
#include "multiplayer/relay_match_state.h"
#include "net/websocket_client.h"
#include "net_support/scripted_ws_peer.h"
#include "online/push_listener.h"
#include "services/daily_quest_draw.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::PeerStep;
using test::ScriptedWsPeer;

// A windowless client logged in as "bob", in the lobby of server 12, with the multiplayer
// subsystem wired as a player's game wires it; no backend address unless a test gives one.
struct LobbyMember {
    // Declared before the client, which is built from it, so it is constructed first and destroyed
    // last.
    ManualClock clock{5000, 1'800'000'000.0};
    Client client{clock, RandomEngine(5)};
    PushPorts hooks;

    // The joined server id is text here, while the frames carry the number 12. The hooks come from
    // wire_multiplayer, so pushed frames reach the same lobby handling the game uses.
    LobbyMember() {
        client.backend.nickname.set("bob");
        client.backend.joined_server_id.set("12");
        client.backend.backend_available = true;
        client.game.game_state = GameState::LOBBY;
        hooks.lobby = wire_multiplayer(client);
    }
    // Runs before the members are destroyed, so the match roles end while the client and its clock
    // still exist.
    ~LobbyMember() { client.shell.match->end_match_roles(client); }
    // Sends the frame in as text, so parsing is part of what is tested. It is handled on the
    // calling thread, and the tests check its effects as soon as this returns.
    void push(const Json& frame) { dispatch_push_frame(client, hooks, frame.dump()); }
    void match_start() {
        push(Json{{"type", "match_start"}, {"id", 12}, {"data", {{"mode", "backend"}}}});
    }
    // Counts loops started over the client's lifetime. Together with loop_running it tells a loop
    // that was kept (still 1) from one that was replaced (2).
    std::uint64_t loops() const { return client.relay->input_loop.loops_started(); }
    bool loop_running() const { return client.relay->input_loop.running(); }
};

// Being a match client with is_backend_match set means that there is no host to connect to, so
// play begins inside the match_start call itself.
TEST(RelayMatch, ABackendMatchStartPlaysTheMatchWithOneInputLoop) {
    LobbyMember bob;
    bob.match_start();
    const MatchFlags& flags = bob.client.game.match;
    EXPECT_EQ(bob.client.game.game_state, GameState::PLAYING);
    EXPECT_TRUE(flags.is_backend_match);
    EXPECT_TRUE(flags.is_match_client);
    EXPECT_FALSE(flags.is_match_host);
    EXPECT_FALSE(flags.has_match_start_info);  // nothing to connect to: no loading overlay
    EXPECT_EQ(bob.client.relay->server_id, 12);
    EXPECT_EQ(bob.loops(), 1u);
    EXPECT_TRUE(bob.loop_running());

    // A second start while the loop runs: the same loop serves it.
    bob.match_start();
    EXPECT_EQ(bob.loops(), 1u);
    EXPECT_TRUE(bob.loop_running());
    EXPECT_EQ(bob.client.game.game_state, GameState::PLAYING);

    bob.push(Json{{"type", "match_state"}, {"id", 12}, {"data", {{"wave", 3}}}});
    EXPECT_EQ(bob.client.play_screen.backend_wave, 3);
    // The id must equal the relay's server id. This frame names 99 while the match is on 12, so
    // wave 8 is dropped and 3 stays.
    bob.push(Json{{"type", "match_state"}, {"id", 99}, {"data", {{"wave", 8}}}});
    EXPECT_EQ(bob.client.play_screen.backend_wave, 3);  // another server's
}

// The loop is checked right after go_to_menu without polling: this way out waits for the thread.
// The wave shown goes back to 1, and a late state with wave 5 must not change it.
TEST(RelayMatch, TheMenuEndsTheMatchAndItsLoopAndTheNextMatchStartsANewOne) {
    LobbyMember bob;
    bob.match_start();
    ASSERT_TRUE(go_to_menu(bob.client));
    EXPECT_FALSE(bob.loop_running());  // stopped and joined
    EXPECT_FALSE(bob.client.game.match.is_backend_match);
    EXPECT_EQ(bob.client.play_screen.backend_wave, 1);

    // States after the match are not applied.
    bob.push(Json{{"type", "match_state"}, {"id", 12}, {"data", {{"wave", 5}}}});
    EXPECT_EQ(bob.client.play_screen.backend_wave, 1);

    bob.match_start();
    EXPECT_EQ(bob.loops(), 2u);
    EXPECT_TRUE(bob.loop_running());
}

// Here the match flag falls at once, but the loop's thread notices it by itself, hence the
// polling. The next start may come only after the loop has ended, or the old loop would serve it
// and the count would stay at 1.
TEST(RelayMatch, TheLoopEndsByItselfWhenTheMatchIsOver) {
    struct Case {
        const char* name;
        void (*end)(LobbyMember&);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"lobby closed",
         [](LobbyMember& m) {
             m.push(Json{{"type", "lobby_closed"}, {"id", 12}});
         }},
        {"kicked",
         [](LobbyMember& m) {
             m.push(Json{{"type", "kicked"}, {"id", 12}});
         }},
        {"single play", [](LobbyMember& m) { begin_single_player_run(m.client, "grass"); }},
    };
    for (const Case& c : cases) {
        LobbyMember bob;
        bob.match_start();
        c.end(bob);
        EXPECT_FALSE(bob.client.game.match.is_backend_match) << c.name;
        EXPECT_TRUE(eventually([&bob] { return !bob.loop_running(); })) << c.name;
        // Over, so the next match gets a loop of its own.
        bob.client.backend.joined_server_id.set("12");
        bob.match_start();
        EXPECT_EQ(bob.loops(), 2u) << c.name;
    }
}

// The final state carries both data and the end: wave 6 has to be applied before the match is
// closed, since states arriving after the end are ignored.
TEST(RelayMatch, TheBackendsLastStateAppliesAndReturnsToTheLobby) {
    LobbyMember bob;
    bob.match_start();
    bob.push(Json{{"type", "match_state"},
                  {"id", 12},
                  {"data", {{"wave", 6}, {"match_over", true}, {"reason", "all_dead"}}}});
    EXPECT_EQ(bob.client.play_screen.backend_wave, 6);
    EXPECT_EQ(bob.client.game.game_state, GameState::LOBBY);
    EXPECT_FALSE(bob.client.game.match.is_backend_match);
    EXPECT_FALSE(bob.client.game.match.is_match_client);
    // Looks through the whole queue, because other toasts may be waiting beside this one.
    bool told = false;
    for (const auto& toast : bob.client.game.notifications.snapshot()) {
        told = told || toast.text == "MATCH OVER - Returning to Lobby";
    }
    EXPECT_TRUE(told);
    EXPECT_TRUE(eventually([&bob] { return !bob.loop_running(); }));
    bob.match_start();  // the lobby's next match
    EXPECT_EQ(bob.loops(), 2u);
}

// The keys stay held in match_input throughout; current_relay_input masks them while the game is
// paused and shows them again afterwards. The pointer passes through unmasked. The loop must
// outlive the pause, or nothing would send the input once play resumes.
TEST(RelayMatch, APauseKeepsTheInputLoopAndStandsThePlayerStill) {
    LobbyMember bob;
    LocalMatchInput local;
    local.keys.right = true;
    local.keys.shoot = true;
    local.mouse = Point{300, 200};
    bob.client.match_input.set(local);
    bob.match_start();
    ASSERT_TRUE(bob.loop_running());

    bob.client.game.game_state = GameState::PAUSED;
    const RelayInput paused = current_relay_input(bob.client);
    EXPECT_FALSE(paused.right);
    EXPECT_FALSE(paused.shoot);
    EXPECT_EQ(paused.mouse_x, 300);
    // Several rounds of the loop go by in the pause box.
    std::this_thread::sleep_for(std::chrono::milliseconds(RELAY_INPUT_ROUND_MS * 6));
    // Six rounds give the loop time to see the paused state and end by mistake, which a check
    // straight after the change could miss.
    EXPECT_TRUE(bob.loop_running());

    bob.client.game.game_state = GameState::PLAYING;  // P again
    EXPECT_TRUE(current_relay_input(bob.client).right);
    EXPECT_TRUE(bob.loop_running());
    EXPECT_EQ(bob.loops(), 1u);
}

// The push way needs both an attached connection and the player's own name as the identified one.
// No match is started, so no input loop runs and the single round below is what the peer receives
// first.
TEST(RelayMatch, InputGoesOverTheIdentifiedPushConnectionAsOneEnvelope) {
    ScriptedWsPeer peer({0ms, {}});
    LobbyMember bob;
    bob.client.online.current_player_data.set(Json{{"token", "secret-token"}});
    LocalMatchInput local;
    local.keys.left = true;
    local.keys.shoot = true;
    local.mouse = Point{123, 456};
    bob.client.match_input.set(local);
    bob.client.online.push.attach(WebSocketClient::connect(peer.url(), 2s));
    bob.client.online.push.identified_username.set("bob");

    // A fresh pacer has sent nothing yet, so its first round goes out without waiting for a change
    // or a heartbeat.
    RelayInputPacer pacer;
    EXPECT_EQ(relay_input_round(bob.client, pacer, 12), RelaySend::Push);
    bob.client.online.push.detach();  // the peer's session ends with the connection
    const Json frame = Json::parse(peer.session(0).first_frame);
    EXPECT_EQ(frame.at("type"), "match_input");
    // The id's value is free, so only its type and presence are checked. The payload is compared
    // as a whole, so an extra or missing field fails the test.
    EXPECT_TRUE(frame.at("id").is_string());
    EXPECT_FALSE(frame.at("id").get<std::string>().empty());
    EXPECT_EQ(frame.at("payload"), (Json{{"username", "bob"},
                                         {"token", "secret-token"},
                                         {"server_id", 12},
                                         {"left", true},
                                         {"right", false},
                                         {"up", false},
                                         {"down", false},
                                         {"shoot", true},
                                         {"mouse_x", 123},
                                         {"mouse_y", 456}}));
}

TEST(RelayMatch, WithoutAnIdentifiedConnectionInputGoesThroughARequestThatWaitsAtMost035s) {
    // Identified under another name, or not at all: the request way.
    for (const char* identified : {"", "amy"}) {
        // This connection is live in both cases, so the identified name alone is what turns the
        // input away from it.
        ScriptedWsPeer push_peer({0ms, {}});
        ScriptedWsPeer backend({0ms, {PeerStep::send(R"({"id":"{id}","status":"ok"})")}});
        LobbyMember bob;
        bob.client.online.addresses.ws_url = backend.url();
        bob.client.online.push.attach(WebSocketClient::connect(push_peer.url(), 2s));
        bob.client.online.push.identified_username.set(identified);
        RelayInputPacer pacer;
        EXPECT_EQ(relay_input_round(bob.client, pacer, 12), RelaySend::Rpc) << identified;
        const Json request = Json::parse(backend.session(0).first_frame);
        EXPECT_EQ(request.at("type"), "match_input") << identified;
        EXPECT_EQ(request.at("payload").at("server_id"), 12) << identified;
        // No local input was set, so the pointer has its default place in the middle of the
        // window.
        EXPECT_EQ(request.at("payload").at("mouse_x"), DEFAULT_WIDTH / 2) << identified;
        bob.client.online.push.detach();
    }
    // A reply later than 0.35 s is not waited for: the input counts as not sent.
    ScriptedWsPeer slow({0ms, {PeerStep::wait(1500ms), PeerStep::send(R"({"id":"{id}"})")}});
    BackendAddresses addresses;
    addresses.ws_url = slow.url();
    // The reply is scripted for 1500 ms, well past the 350 ms limit, so the call gives up and
    // reports failure.
    EXPECT_FALSE(send_relay_input_rpc(addresses, Json{{"server_id", 12}}));
    ScriptedWsPeer prompt({0ms, {PeerStep::send(R"({"id":"{id}","status":"error"})")}});
    addresses.ws_url = prompt.url();
    // A prompt reply counts as sent even when its status is "error": the result says that the
    // request was answered, not that the backend accepted it.
    EXPECT_TRUE(send_relay_input_rpc(addresses, Json{{"server_id", 12}}));
}

// The first UTC midnight after `from` whose day draws a power-up quest, and that quest's id.
std::pair<double, std::string> a_midnight_with_a_power_up_quest(double from) {
    // Whole days since the epoch, plus one for the next midnight. From 1800000000 that is 20833 +
    // 1 = 20834, or 1800057600 seconds. The loop has no upper end and leaves only when a day draws
    // a fitting quest.
    for (auto day = static_cast<std::int64_t>(from / 86400) + 1;; ++day) {
        const double midnight = static_cast<double>(day) * 86400;
        for (const std::string& id : daily_quest_ids(utc_date_text(midnight))) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (id.rfind("powerup_", 0) == 0) {
                return {midnight, id};
            }
        }
    }
}

// A pick-up in a state the push listener's thread read, while the game's thread counts play
// time across UTC midnight: the tracker is only ever touched by the game's thread, the
// pick-up counts once, in the new day.
TEST(RelayMatch, APushedPickUpAcrossTheQuestRollOverAtMidnightCountsOnce) {
    // Declared before the client so that the folder is removed only after the client is gone.
    test::TempDir folder;
    const auto [midnight, quest_id] = a_midnight_with_a_power_up_quest(1'800'000'000.0);
    LobbyMember bob;
    // Stops the clock half a second before midnight, so the tracker first loads the old day's
    // draw.
    bob.clock.advance_ms(
        static_cast<std::uint64_t>((midnight - 0.5 - bob.clock.epoch_seconds()) * 1000));
    // Set before the quests are wired, so that the wiring already finds the temporary folder.
    bob.client.online.working_dir = folder.path();
    wire_quests(bob.client);
    bob.match_start();
    ASSERT_EQ(bob.client.game.game_state, GameState::PLAYING);
    {
        // The match's input loop is running by now, so the shared world is changed under its
        // mutex. The block ends the lock before the passes below apply the state.
        MutexLock lock(bob.client.game.world.mutex);
        // The centre is (416, 316), the position the state gives for bob, so his square does not
        // jump. It covers the power-up's point (410, 310), which makes the pick-up happen.
        bob.client.game.world.players = {IntRect{400, 300, 32, 32}};
    }
    report_quest_event(bob.client, "play_time", 1.0 / 60);  // yesterday's draw is loaded
    // Half a second was left, so 600 ms ends 0.1 s into the new day.
    bob.clock.advance_ms(600);                              // past midnight

    const Json state{{"type", "match_state"},
                     {"id", 12},
                     {"data",
                      {{"players", {Json{{"username", "bob"}, {"x", 416}, {"y", 316}}}},
                       {"powerups", {Json{{"type", "shield"}, {"x", 410}, {"y", 310}}}}}}};
    const auto applier = make_push_event_applier(bob.client, bob.hooks);
    // This thread only parses the frame and posts it; the applier runs where the inbox is drained.
    // A failed ASSERT here returns from the lambda, not from the test.
    std::jthread listener([&] {
        auto event = read_push_frame(state.dump());
        ASSERT_TRUE(event);
        bob.client.inbox.post(applier, std::move(*event));
    });
    // The post may land before, between or after these passes, and the result must be the same:
    // whichever comes first, pick-up or play time, makes the tracker change days.
    for (int pass = 0; pass < 200; ++pass) {  // the game's passes meanwhile
        bob.client.inbox.drain();
        report_quest_event(bob.client, "play_time", 1.0 / 60);
    }
    listener.join();
    // Catches an event posted after the last pass; the join before it guarantees that the post has
    // been made.
    bob.client.inbox.drain();

    // Without this flag the test would pass when the quest is missing from the views, as the
    // checks in the loop would never run.
    bool found = false;
    for (const QuestView& view : bob.client.quests->tracker.views()) {
        if (view.id == quest_id) {
            found = true;
            // Progress of 0 would mean that the change of day lost the pick-up, and 2 that it was
            // counted twice.
            EXPECT_EQ(view.progress, 1.0);
            EXPECT_EQ(view.date, utc_date_text(midnight));
        }
    }
    EXPECT_TRUE(found) << quest_id;
}

}  // namespace
}  // namespace kelvaro
