// The presence as launch_client wires it: from the deployment settings and
// $XDG_RUNTIME_DIR, set at the program's start, cleared by close_client.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "online_fixture.h"
#include "support/scripted_discord_peer.h"

namespace kelvaro {
namespace {

using test::payload_of;
using test::ScriptedDiscordPeer;

// Expects four frames in all: the handshake and the activity at launch, then the cleared activity
// and the close at exit.
TEST(DiscordPresenceWiring, TheGameShowsFromItsStartUntilItsExit) {
    test::OnlineServer server;
    test::TempDir folder;
    test::TempDir runtime;
    // The variable and the listening peer must both be in place before launch_client, which is
    // where the presence is set up.
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
    ScriptedDiscordPeer peer(runtime.path() / "discord-ipc-0", ScriptedDiscordPeer::discord_like);
    // The fraction shows that the start time is cut to whole seconds: 1,800,000,000.75 is expected
    // as 1,800,000,000, where rounding would give 1,800,000,001.
    ManualClock clock{1000, 1'800'000'000.75};
    {
        Client client{clock, RandomEngine(7)};
        test::write_file(folder.path() / "settings" / "account.json",
                         R"({"display": {"start_fullscreen": false}})");
        DeploymentSettings deployment;
        deployment.backend_host = server.host();
        deployment.discord_client_id = "1234567890123456789";
        ASSERT_TRUE(launch_client(
            client, LaunchOptions{StartupOptions{folder.path(), KELVARO_TEST_ASSETS_DIR, false},
                                  deployment}));
        const auto frames = peer.frames(2);
        // Stops the test here if a frame is lacking, since the lines below index into the list.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(payload_of(frames[0])["client_id"], "1234567890123456789");
        const Json activity = payload_of(frames[1])["args"]["activity"];
        EXPECT_EQ(activity["details"], "Playing Kelvaro 2D");
        EXPECT_EQ(activity["timestamps"]["start"], 1'800'000'000);
        EXPECT_EQ(payload_of(frames[1])["args"]["pid"], ::getpid());

        // Later frames and screens change nothing: the activity is set once.
        clock.advance_ms(120'000);
        // A second activity sent by these frames would show up in the total of four checked at the
        // end.
        for (int i = 0; i < 5; ++i) {
            run_frame(client);
        }
        // Closed by hand while `client` is still in scope, so that its status can be read
        // afterwards.
        close_client(client);
        EXPECT_EQ(client.presence.status(), DiscordPresence::Status::closed);
    }
    const auto frames = peer.frames_after_close();
    // Two frames from the launch plus two from the exit; the null activity must come before the
    // close.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_TRUE(payload_of(frames[2])["args"]["activity"].is_null());
    EXPECT_EQ(frames[3].opcode, static_cast<std::uint32_t>(DiscordOpcode::close));
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kelvaro
