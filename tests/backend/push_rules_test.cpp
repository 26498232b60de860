/*
 * Covers the client's push handling without a production backend: which server a pushed event
 * names and whether it concerns this client, the bounded chat history, the shared WebSocket
 * channel, the readers of availability replies, and the background task runner. The event and
 * reply rules are tables of literal JSON, with the row name printed on failure. The channel test
 * uses real sockets against a scripted peer, with one thread blocked in a long poll while the main
 * thread sends on or wakes the same channel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "backend/availability.h"
#include "backend/background_tasks.h"
#include "backend/push_channel.h"
#include "net_support/scripted_ws_peer.h"

namespace kelvaro {
namespace {

// One row of the table: type and frame go in, and an empty expected means that the frame names no
// server for that type of event.
struct ServerIdCase {
    const char* name;
    std::string type;
    Json frame;
    std::optional<std::int64_t> expected;
};

// The places searched depend on the event type. A lobby_update tries id, then data.server.id, then
// data.server_id, so a frame holding 4, 5 and 6 gives 4. The value is converted as well: the
// string "6" gives 6 and 7.0 gives 7, while "abc" gives nothing.
TEST(PushEvents, ServerIdSources) {
    const std::vector<ServerIdCase> cases = {
        {"lobby id first", "lobby_update",
         Json{{"id", 4}, {"data", {{"server", {{"id", 5}}}, {"server_id", 6}}}}, 4},
        {"lobby nested server id", "lobby_update", Json{{"data", {{"server", {{"id", 5}}}}}}, 5},
        {"lobby server_id", "lobby_update", Json{{"data", {{"server_id", "6"}}}}, 6},
        {"kicked ignores nested server", "kicked", Json{{"data", {{"server", {{"id", 5}}}}}},
         std::nullopt},
        {"kicked server_id", "kicked", Json{{"data", {{"server_id", 9}}}}, 9},
        {"match_start data.id", "match_start", Json{{"data", {{"id", 12}}}}, 12},
        {"match_state no data.id", "match_state", Json{{"data", {{"id", 12}}}}, std::nullopt},
        {"chat only data.server_id", "chat_message", Json{{"id", 3}, {"data", {{"server_id", 8}}}},
         8},
        {"chat ignores top id", "chat_message", Json{{"id", 3}, {"data", Json::object()}},
         std::nullopt},
        {"not a number", "kicked", Json{{"id", "abc"}}, std::nullopt},
        {"float id", "kicked", Json{{"id", 7.0}}, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(push_event_server_id(c.type, c.frame), c.expected) << c.name;
    }
}

// A kick needs an exact match, so a client in no lobby ignores it. Chat is looser: it also applies
// when the client is in no lobby or when the frame names no server.
TEST(PushEvents, WhoAnEventAppliesTo) {
    const Json kicked_7{{"type", "kicked"}, {"id", 7}};
    EXPECT_TRUE(push_event_applies("kicked", kicked_7, 7));
    EXPECT_FALSE(push_event_applies("kicked", kicked_7, 8));             // another server
    EXPECT_FALSE(push_event_applies("kicked", kicked_7, std::nullopt));  // in no lobby
    const Json chat_7{{"data", {{"server_id", 7}}}};
    const Json chat_none{{"data", Json::object()}};
    EXPECT_TRUE(push_event_applies("chat_message", chat_7, 7));
    EXPECT_FALSE(push_event_applies("chat_message", chat_7, 8));
    EXPECT_TRUE(push_event_applies("chat_message", chat_7, std::nullopt));
    // A missing server id lets the message through, unlike the malformed ids below, which reject
    // it.
    EXPECT_TRUE(push_event_applies("chat_message", chat_none, 8));
    // A chat server id that is not a number is ignored, in a lobby or not.
    for (const Json& server_id : {Json("abc"), Json::object(), Json(true)}) {
        const Json chat{{"data", {{"server_id", server_id}}}};
        EXPECT_FALSE(push_event_applies("chat_message", chat, 7)) << server_id.dump();
        EXPECT_FALSE(push_event_applies("chat_message", chat, std::nullopt)) << server_id.dump();
    }
    // A numeric string is converted before the comparison, so "7" matches lobby 7.
    EXPECT_TRUE(push_event_applies("chat_message", Json{{"data", {{"server_id", "7"}}}}, 7));
}

TEST(ChatHistory, KeepsTheLatestFifty) {
    ChatHistory history;
    // Messages 0 to 52 are 53 entries, so the three oldest (0, 1, 2) fall out and "3" becomes the
    // front.
    for (int i = 0; i < 53; ++i) {
        history.append(Json{{"message", std::to_string(i)}});
    }
    const auto entries = history.entries();
    // Fatal on purpose: front() and back() below are undefined on an empty list.
    ASSERT_EQ(entries.size(), CHAT_HISTORY_LIMIT);
    EXPECT_EQ(entries.front()["message"], "3");
    EXPECT_EQ(entries.back()["message"], "52");
}

// With nothing attached, poll reports Closed and not a timeout, so a listener loop that breaks on
// Closed ends instead of spinning.
TEST(PushChannel, SendWithoutConnectionIsNotSent) {
    PushChannel channel;
    EXPECT_FALSE(channel.is_open());
    EXPECT_FALSE(channel.send_text("{}"));
    EXPECT_EQ(channel.poll(std::chrono::milliseconds(1)).status, ReceiveStatus::Closed);
    channel.detach();  // nothing to close
}

// The listener sits in an hour-long poll while this thread uses the same connection. If is_open or
// send_text waited for that poll to run out, the test would hang.
TEST(PushChannel, SendersGetTheConnectionFromALongPoll) {
    using namespace std::chrono_literals;
    test::ScriptedWsPeer peer({0ms,
                               {test::PeerStep::send("ack"), test::PeerStep::wait(200ms),
                                test::PeerStep::close_frame()}});
    // Declared before the threads that capture it by reference. Locals are destroyed in reverse
    // order, so a jthread is joined while the channel still exists.
    PushChannel channel;
    channel.attach(WebSocketClient::connect(peer.url(), 2s));
    std::vector<std::string> frames;
    // The listener polls an hour at a time, as long as nothing wakes it.
    std::jthread listener([&channel, &frames](std::stop_token stop) {
        // The callback runs on the thread that requests the stop, or right here if the stop came
        // first. Without it the request would go unnoticed until the hour is over.
        const std::stop_callback wake_on_stop(stop, [&channel] { channel.wake(); });
        while (!stop.stop_requested()) {
            const ReceiveResult result = channel.poll(std::chrono::hours(1));
            if (result.status == ReceiveStatus::Closed) {
                break;
            }
            // Any status other than Closed or Message just leads back to the stop check.
            if (result.status == ReceiveStatus::Message) {
                frames.push_back(result.text);
            }
        }
    });
    EXPECT_TRUE(channel.is_open());  // asking, too, takes the connection from the poll
    EXPECT_TRUE(channel.send_text("hello"));
    listener.join();  // the peer's close frame ends the listener
    // The listener filled frames without a lock; reading it here is allowed because join has
    // already returned.
    EXPECT_EQ(frames, std::vector<std::string>{"ack"});
    EXPECT_EQ(peer.session(0).first_frame, "hello");

    // A stop request wakes a listener blocked in its poll.
    test::ScriptedWsPeer quiet({0ms, {test::PeerStep::wait(10s)}});
    // The same channel takes a second connection after the first was closed. This peer sends
    // nothing for 10 s, so only the wake can end the poll early.
    channel.attach(WebSocketClient::connect(quiet.url(), 2s));
    std::jthread idle([&channel](std::stop_token stop) {
        const std::stop_callback wake_on_stop(stop, [&channel] { channel.wake(); });
        while (!stop.stop_requested()) {
            channel.poll(std::chrono::hours(1));
        }
    });
    // The stop may arrive before the thread has entered its poll. The wake then has to be
    // remembered by the channel, or the poll would sleep through it.
    idle.request_stop();
    idle.join();
    channel.detach();
}

// Two separate answers: whether anything came back, and whether it announces maintenance. An array
// still counts as arrived, but only the boolean true means maintenance; the string "yes" does not.
TEST(Availability, MaintenanceReplies) {
    struct Case {
        const char* name;
        std::optional<Json> reply;
        bool arrived;
        bool maintenance;
    };
    const std::vector<Case> cases = {
        {"no reply", std::nullopt, false, false},
        {"no data", Json{{"status", "ok"}}, true, false},
        {"maintenance", Json{{"data", {{"maintenance", true}}}}, true, true},
        {"not maintenance", Json{{"data", {{"maintenance", false}}}}, true, false},
        {"wrong type", Json{{"data", {{"maintenance", "yes"}}}}, true, false},
        {"not an object", Json::array(), true, false},
    };
    for (const auto& c : cases) {
        const auto result = read_maintenance_reply(c.reply);
        EXPECT_EQ(result.reply_arrived, c.arrived) << c.name;
        EXPECT_EQ(result.maintenance, c.maintenance) << c.name;
    }
}

// An ok reply without a message gives an empty text, while an error or no reply gives no value, so
// callers can tell "nothing to announce" from "could not ask".
TEST(Availability, AnnouncementAndPingTexts) {
    EXPECT_EQ(read_announcement_reply(Json{{"status", "ok"}, {"data", {{"message", "Hi"}}}}), "Hi");
    EXPECT_EQ(read_announcement_reply(Json{{"status", "ok"}}), "");
    EXPECT_EQ(read_announcement_reply(Json{{"status", "error"}}), std::nullopt);
    EXPECT_EQ(read_announcement_reply(std::nullopt), std::nullopt);
    EXPECT_EQ(ping_label(std::nullopt), "Ping: --");
    EXPECT_EQ(ping_label(42), "Ping: 42ms");
}

TEST(Availability, UnreachableBackendGivesNoReplyAndNoPing) {
    // Every address points at the same dead port, so the queries fail whichever of the fields they
    // use.
    BackendAddresses closed;
    closed.host = "127.0.0.1:1";
    closed.http_url = "http://127.0.0.1:1";
    closed.ws_url = "ws://127.0.0.1:1/ws";
    closed.url = closed.http_url;
    EXPECT_FALSE(query_maintenance(closed, 1.0).reply_arrived);
    EXPECT_EQ(measure_network_ping(closed, true), std::nullopt);
    EXPECT_EQ(measure_network_ping(closed, false), std::nullopt);
    BackendAddresses disabled = closed;
    disabled.enabled = false;
    EXPECT_FALSE(query_maintenance(disabled, 1.0).reply_arrived);
}

TEST(BackgroundTasks, JoinAllWaitsForEveryTaskAndSurvivesThrows) {
    std::atomic<int> done{0};
    BackgroundTasks tasks;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop goes on changing it while tasks may run. Task 3
        // throws before it counts, which leaves 7 of 8 increments.
        tasks.run([&done, i] {
            if (i == 3) {
                throw std::runtime_error("boom");
            }
            done += 1;
        });
    }
    tasks.join_all();
    EXPECT_EQ(done.load(), 7);
    // In synchronous mode run finishes the task before it returns, so the count is 8 without
    // another join_all.
    tasks.synchronous = true;
    tasks.run([&done] { done += 1; });
    EXPECT_EQ(done.load(), 8);
}

}  // namespace
}  // namespace kelvaro
