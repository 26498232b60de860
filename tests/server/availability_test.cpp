/*
 * Starts a test server, changes its public notices with operator commands and reads them back as a
 * client would. Values set by the operator must show up in the next reply of the same running
 * server. Some replies come through named actions sent with call, others through plain HTTP GET on
 * addresses built from the server's host. File-based settings are written to a temporary directory
 * first and handed to the command by path.
 */
#include <gtest/gtest.h>

#include "backend/backend_addresses.h"
#include "backend/backend_http.h"
#include "server_test_client.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::call;

BackendAddresses addresses_of(const test::TestBackendServer& server) {
    BackendAddresses addresses;
    // build_backend_urls returns both URLs together, and tie stores them in the two fields in that
    // order: HTTP first, then WebSocket.
    std::tie(addresses.http_url, addresses.ws_url) = build_backend_urls(server.host());
    return addresses;
}

TEST(Availability, MaintenanceFollowsTheOperatorWithoutRestart) {
    test::TestBackendServer server;
    auto reply = call(server, "get_maintenance");
    EXPECT_EQ(reply["status"], "ok");
    EXPECT_EQ(reply["data"]["maintenance"], false);

    ASSERT_EQ(server.admin({"maintenance", "on"}), 0);
    reply = call(server, "get_maintenance");
    EXPECT_EQ(reply["data"]["maintenance"], true);
    // The flag appears twice in the reply, inside data and at the top level, and both places must
    // agree.
    EXPECT_EQ(reply["maintenance"], true);

    ASSERT_EQ(server.admin({"maintenance", "off"}), 0);
    EXPECT_EQ(call(server, "get_maintenance")["data"]["maintenance"], false);
}

TEST(Availability, PingAndAnnouncement) {
    test::TestBackendServer server;
    EXPECT_EQ(call(server, "ping")["status"], "ok");

    auto reply = call(server, "get_announcement");
    EXPECT_EQ(reply["status"], "ok");
    // Before the operator sets a text the message is an empty string, not a missing field or an
    // error. Setting "" later returns to that state.
    EXPECT_EQ(reply["data"]["message"], "");

    // The dash and accented letters check that text beyond ASCII arrives unchanged.
    ASSERT_EQ(server.admin({"announcement", "Double coins this weekend — ünïcode"}), 0);
    reply = call(server, "get_announcement");
    EXPECT_EQ(reply["data"]["message"], "Double coins this weekend — ünïcode");

    ASSERT_EQ(server.admin({"announcement", ""}), 0);
    EXPECT_EQ(call(server, "get_announcement")["data"]["message"], "");
}

TEST(Availability, CreditsFromAFile) {
    test::TestBackendServer server;
    test::TempDir files;
    test::write_file(files / "credits.txt", "Made by\nthe Kelvaro team\n");
    ASSERT_EQ(server.admin({"credits", (files / "credits.txt").string()}), 0);
    const auto reply = call(server, "get_credits_public");
    EXPECT_EQ(reply["status"], "ok");
    // The text is kept exactly, including its last newline, and is repeated under data.
    EXPECT_EQ(reply["credits"], "Made by\nthe Kelvaro team\n");
    EXPECT_EQ(reply["data"]["credits"], reply["credits"]);
}

TEST(Availability, OnlineEndpoint) {
    test::TestBackendServer server;
    const auto reply = backend_http_get(addresses_of(server), "/online", {}, 2);
    EXPECT_TRUE(reply.ok());
}

TEST(Availability, MapEventsPerMap) {
    test::TestBackendServer server;
    test::TempDir files;
    // Compared as parsed JSON further down, so spacing and line breaks in the file do not matter,
    // while value types and the order of the two events do.
    const Json events = Json::parse(R"([
        {"type": "modifier", "key": "double_damage", "detailsType": "bool", "value": true, "default": false},
        {"type": "modifier", "key": "bot_speed", "detailsType": "number", "value": 1.5, "default": 1}
    ])");
    test::write_file(files / "snow.json", events.dump());
    ASSERT_EQ(server.admin({"map-events", "snow", (files / "snow.json").string()}), 0);

    const auto addresses = addresses_of(server);
    auto reply = backend_http_get(addresses, "/map-events", {{"map", "snow"}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply.json)["events"], events);

    // A map without events is a normal answer with an empty list. Only snow was set, so this also
    // shows that events do not spill over to other maps.
    reply = backend_http_get(addresses, "/map-events", {{"map", "grass"}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply.json)["events"], Json::array());

    // A missing map name and one of 5000 characters are both refused as bad requests, not answered
    // with an empty list.
    reply = backend_http_get(addresses, "/map-events");
    EXPECT_EQ(reply.status, 400);
    reply = backend_http_get(addresses, "/map-events", {{"map", std::string(5000, 'm')}});
    EXPECT_EQ(reply.status, 400);
}

TEST(Availability, PollsFromTheOperator) {
    test::TempDir files;
    test::TestBackendServer server;
    // The file wraps the list in an object. The reply carries the same list beside its own status,
    // with the null closing time kept.
    const Json polls = Json::parse(R"({"polls": [{"id": "p1", "question": "Next map?",
        "options": [{"id": "a", "label": "Ice", "votes": 0}], "totalVotes": 0, "closes_at": null}]})");
    test::write_file(files / "polls.json", polls.dump());
    ASSERT_EQ(server.admin({"polls", (files / "polls.json").string()}), 0);
    const auto reply = backend_http_get(addresses_of(server), "/polls");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply.json)["status"], "ok");
    EXPECT_EQ((*reply.json)["polls"], polls["polls"]);
}

}  // namespace
}  // namespace kelvaro
