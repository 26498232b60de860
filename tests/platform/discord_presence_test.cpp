/*
 * Runs the Discord presence client against a scripted peer on a Unix socket in a temporary folder,
 * then checks the frames the peer received, the status and the log. A presence works in the
 * background after start, so most tests first wait in settled for the status to leave connecting
 * and then read frames by index, in the order they were sent. The log is the second witness, since
 * failures are told apart by counting lines that contain a given text. The last two tests need no
 * socket: they cover the byte layout of a frame and the order in which socket paths are tried.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/client_logging.h"
#include "platform/discord_presence.h"
#include "support/scripted_discord_peer.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::payload_of;
using test::ScriptedDiscordPeer;

constexpr const char* CLIENT_ID = "1234567890123456789";
// These are compared with the raw opcode of a received frame. Ping and pong appear in the tests as
// the plain numbers 3 and 4.
constexpr std::uint32_t HANDSHAKE = 0;
constexpr std::uint32_t FRAME = 1;
constexpr std::uint32_t CLOSE = 2;

// The one temporary folder holds both the logs and the sockets, so a test sees just the peers it
// opens itself.
class Presence : public ::testing::Test {
  protected:
    // The logger is global to the process, so one that is still open is shut down before another
    // is created in this test's folder.
    void SetUp() override {
        shutdown_client_logger();
        create_client_logger(dir.path() / "logs");
    }
    // Runs before the fixture's members are destroyed, so the logger is closed while its folder
    // still exists.
    void TearDown() override { shutdown_client_logger(); }

    // Start time and pid are fixed so that the activity frame can be compared with exact values.
    DiscordPresenceOptions options(std::string client_id = CLIENT_ID) const {
        DiscordPresenceOptions o;
        o.client_id = std::move(client_id);
        o.socket_folders = {dir.path()};
        o.start_time = 1'800'000'000;
        o.pid = 4242;
        return o;
    }
    std::filesystem::path socket_path(int n) const {
        return dir.path() / ("discord-ipc-" + std::to_string(n));
    }
    // Matches a piece of text anywhere in a line, so a short prefix also counts the longer
    // messages that begin with it.
    static std::size_t log_lines_with(const std::string& text) {
        const auto lines = get_recent_logs(0);
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    // Polls the status until it leaves `connecting` (or 10 s pass).
    static DiscordPresence::Status settled(const DiscordPresence& presence) {
        // The limit turns a hang into a failed check: past it the status is still connecting,
        // which no caller expects. A steady clock keeps changes of the system time out of it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (presence.status() == DiscordPresence::Status::connecting &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return presence.status();
    }

    test::TempDir dir;
};

TEST_F(Presence, HandshakeThenTheActivityAndOnCloseItIsClearedAndTheConnectionClosed) {
    ScriptedDiscordPeer peer(socket_path(0), ScriptedDiscordPeer::discord_like);
    DiscordPresence presence;
    presence.start(options());
    ASSERT_EQ(settled(presence), DiscordPresence::Status::active);

    auto frames = peer.frames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, HANDSHAKE);
    // Both sides are compared as parsed JSON, so key order and spacing in the payload do not
    // matter.
    EXPECT_EQ(payload_of(frames[0]), (Json{{"v", 1}, {"client_id", CLIENT_ID}}));
    EXPECT_EQ(frames[1].opcode, FRAME);
    const Json set = payload_of(frames[1]);
    EXPECT_EQ(set["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(set["args"]["pid"], 4242);
    EXPECT_EQ(set["args"]["activity"]["details"], "Playing Kelvaro 2D");
    EXPECT_EQ(set["args"]["activity"]["timestamps"]["start"], 1'800'000'000);
    // The nonce cannot be predicted, so its form is checked here, and further down that the
    // clearing request carries a different one.
    EXPECT_TRUE(set["nonce"].is_string() && !set["nonce"].get<std::string>().empty());

    presence.close();
    EXPECT_EQ(presence.status(), DiscordPresence::Status::closed);
    // The list still starts with the two frames from before the close, so the clearing request is
    // at index 2 and the close frame at index 3.
    frames = peer.frames_after_close();
    ASSERT_EQ(frames.size(), 4u);
    const Json clear = payload_of(frames[2]);
    EXPECT_EQ(frames[2].opcode, FRAME);
    EXPECT_EQ(clear["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(clear["args"]["pid"], 4242);
    // The key must be present with an explicit null. Testing contains first also matters because
    // clear is const, and looking up a missing key with [] on a const object is not allowed.
    EXPECT_TRUE(clear["args"].contains("activity") && clear["args"]["activity"].is_null());
    EXPECT_NE(clear["nonce"], set["nonce"]);
    EXPECT_EQ(frames[3].opcode, CLOSE);
    presence.close();  // a second close sends nothing more
    EXPECT_EQ(log_lines_with("Failed to"), 0u);
}

TEST_F(Presence, PingsAndOtherRepliesBeforeTheAnswerAreHandled) {
    ScriptedDiscordPeer peer(socket_path(0), [](const DiscordFrame& received) {
        auto answer = ScriptedDiscordPeer::discord_like(received);
        if (payload_of(received).value("cmd", "") == "SET_ACTIVITY") {
            // Both frames go in front of the real answer: a ping, then a reply whose nonce belongs
            // to no request. The presence has to get past both to become active.
            answer.insert(answer.begin(),
                          {{3, R"({"ping":1})"}, {1, R"({"cmd":"X","evt":null,"nonce":"other"})"}});
        }
        return answer;
    });
    DiscordPresence presence;
    presence.start(options());
    ASSERT_EQ(settled(presence), DiscordPresence::Status::active);
    const auto frames = peer.frames(3);
    // Index 0 is the handshake, 1 the activity and 2 the pong, which must repeat the ping's
    // payload unchanged.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[2].opcode, 4u);  // PONG
    EXPECT_EQ(frames[2].payload, R"({"ping":1})");
}

TEST_F(Presence, APingBeforeReadyIsAnsweredAndThePresenceStillComes) {
    ScriptedDiscordPeer peer(socket_path(0), [](const DiscordFrame& received) {
        auto answer = ScriptedDiscordPeer::discord_like(received);
        // Here the ping comes ahead of the handshake's answer, so the pong falls between handshake
        // and activity, at index 1.
        if (received.opcode == HANDSHAKE) {
            answer.insert(answer.begin(), DiscordFrame{3, R"({"ping":7})"});
        }
        return answer;
    });
    DiscordPresence presence;
    presence.start(options());
    ASSERT_EQ(settled(presence), DiscordPresence::Status::active);
    const auto frames = peer.frames(3);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[1].opcode, 4u);  // PONG, before the activity
    EXPECT_EQ(frames[1].payload, R"({"ping":7})");
    EXPECT_EQ(payload_of(frames[2])["cmd"], "SET_ACTIVITY");
}

TEST_F(Presence, TakesTheFirstSocketThatAnswers) {
    // discord-ipc-0 left behind by a Discord that is gone, -1 absent, -2 listening.
    {
        // Binding creates the socket file, and closing the descriptor does not remove it. As
        // listen was not called, a connection to that path is refused.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so copying at most one byte less than the array leaves a
        // terminating zero.
        std::strncpy(address.sun_path, socket_path(0).c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    ScriptedDiscordPeer peer(socket_path(2), ScriptedDiscordPeer::discord_like);
    DiscordPresence presence;
    presence.start(options());
    EXPECT_EQ(settled(presence), DiscordPresence::Status::active);
    EXPECT_EQ(peer.connections(), 1);
}

TEST_F(Presence, WithoutAnIdNothingConnectsAndOneLineIsLogged) {
    ScriptedDiscordPeer peer(socket_path(0), ScriptedDiscordPeer::discord_like);
    {
        DiscordPresence presence;
        presence.start(options(""));
        // No wait is needed: without an id the status is off as soon as start returns, and it is
        // not counted as failed.
        EXPECT_EQ(presence.status(), DiscordPresence::Status::off);
        presence.close();
    }
    // Counted after the presence has been destroyed, so a late connection attempt would show up
    // too.
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_EQ(log_lines_with("Failed to initialize Discord RPC"), 1u);
    EXPECT_EQ(log_lines_with("KELVARO_DISCORD_CLIENT_ID"), 1u);
}

TEST_F(Presence, FailuresLeaveThePresenceOffWithOneError) {
    // A null logged text marks the case that has no peer message to look for, and it also selects
    // the short timeout below.
    const struct {
        const char* name;
        ScriptedDiscordPeer::Reply reply;
        const char* logged;
    } cases[] = {
        {"refused id",
         [](const DiscordFrame&) {
             return std::vector<DiscordFrame>{
                 {2, R"({"code":4000,"message":"Invalid Client ID"})"}};
         },
         "Invalid Client ID"},
        {"activity refused",
         [](const DiscordFrame& received) {
             // The handshake is accepted, so this failure comes one step later, in the answer to
             // the activity. That answer repeats the request's nonce so that it is taken as the
             // reply.
             if (received.opcode == HANDSHAKE) {
                 return ScriptedDiscordPeer::discord_like(received);
             }
             const Json error{{"cmd", "SET_ACTIVITY"},
                              {"evt", "ERROR"},
                              {"data", {{"code", 4000}, {"message", "bad activity"}}},
                              {"nonce", payload_of(received).value("nonce", "")}};
             return std::vector<DiscordFrame>{{1, error.dump()}};
         },
         "bad activity"},
        {"silent past the deadline",
         [](const DiscordFrame&) { return std::vector<DiscordFrame>{}; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one log, so the check is for one line more than before this case.
        const std::size_t before = log_lines_with("Failed to initialize Discord RPC");
        // Held in an optional so the peer can be ended by hand before its socket file is removed.
        // The next case binds the same path, and bind fails on a path that exists.
        std::optional<ScriptedDiscordPeer> peer;
        peer.emplace(socket_path(0), c.reply);
        DiscordPresence presence;
        auto o = options();
        o.reply_timeout = std::chrono::milliseconds(c.logged ? 5000 : 200);
        presence.start(o);
        EXPECT_EQ(settled(presence), DiscordPresence::Status::failed);
        EXPECT_EQ(log_lines_with("Failed to initialize Discord RPC"), before + 1);
        if (c.logged) {
            EXPECT_EQ(log_lines_with(std::string("Failed to initialize Discord RPC: ") + c.logged),
                      1u);
        }
        presence.close();
        // Closing turns an active presence into closed, but a failed one stays failed.
        EXPECT_EQ(presence.status(), DiscordPresence::Status::failed);
        peer.reset();
        std::filesystem::remove(socket_path(0));
    }
}

TEST_F(Presence, NoDiscordRunningGivesOneError) {
    DiscordPresence presence;
    presence.start(options());
    EXPECT_EQ(settled(presence), DiscordPresence::Status::failed);
    EXPECT_EQ(log_lines_with("Failed to initialize Discord RPC: Discord is not running"), 1u);
}

TEST_F(Presence, ASilentDiscordNeverHoldsTheCaller) {
    // Accepts and never answers: start returns at once, and close ends the wait at once
    // rather than at the reply deadline (an hour here).
    ScriptedDiscordPeer peer(socket_path(0),
                             [](const DiscordFrame&) { return std::vector<DiscordFrame>{}; });
    DiscordPresence presence;
    auto o = options();
    o.reply_timeout = std::chrono::hours(1);
    presence.start(o);
    EXPECT_EQ(presence.status(), DiscordPresence::Status::connecting);
    // Waiting for the handshake makes sure the close interrupts a real wait for a reply, not an
    // attempt that has yet to connect.
    ASSERT_EQ(peer.frames(1).size(), 1u);  // the handshake is out; no answer comes
    presence.close();
    // A presence closed while still connecting ends as failed, not closed, because it was not
    // active yet.
    EXPECT_EQ(presence.status(), DiscordPresence::Status::failed);
    EXPECT_EQ(peer.frames_after_close().size(), 1u);  // nothing to clear
    EXPECT_EQ(log_lines_with("Failed to initialize Discord RPC: the game closed"), 1u);
}

TEST(DiscordFrames, EncodeAndTakeBack) {
    std::string bytes = encode_discord_frame(DiscordOpcode::frame, R"({"a":1})") +
                        encode_discord_frame(DiscordOpcode::close, "");
    // A header takes 8 bytes: 8 + 7 for the first frame and its payload, then 8 for the close
    // frame with none.
    ASSERT_EQ(bytes.size(), 8u + 7u + 8u);
    // Opcode 1 and length 7, as two 32-bit numbers with the low byte first. The explicit 8 is
    // needed because the literal contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\0\0\0\x07\0\0\0", 8));
    // Ten bytes are a full header and 2 of the 7 payload bytes. Nothing may be taken from the
    // buffer, as the rest could still arrive.
    std::string partial = bytes.substr(0, 10);
    EXPECT_FALSE(take_discord_frame(partial).has_value());
    EXPECT_EQ(partial.size(), 10u);
    // Taking a frame removes it from the front of the buffer, so the second call finds the close
    // frame and leaves nothing.
    auto first = take_discord_frame(bytes);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->opcode, 1u);
    EXPECT_EQ(first->payload, R"({"a":1})");
    auto second = take_discord_frame(bytes);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->opcode, 2u);
    EXPECT_TRUE(second->payload.empty());
    EXPECT_TRUE(bytes.empty());

    // The length field reads 0x7fffffff, about 2 GiB. It must be refused from the header alone,
    // not waited for.
    std::string huge("\x01\0\0\0\xff\xff\xff\x7f", 8);
    EXPECT_THROW(take_discord_frame(huge), std::runtime_error);
}

TEST(DiscordFrames, TheTenSocketNamesOfEachFolderInOrder) {
    const auto paths = discord_ipc_paths({"/run/user/1000", "/tmp"});
    ASSERT_EQ(paths.size(), 20u);
    EXPECT_EQ(paths.front(), "/run/user/1000/discord-ipc-0");
    // A folder's ten names come before the next folder's: index 9 ends the first and index 10
    // starts the second.
    EXPECT_EQ(paths[9], "/run/user/1000/discord-ipc-9");
    EXPECT_EQ(paths[10], "/tmp/discord-ipc-0");
}

}  // namespace
}  // namespace kelvaro
