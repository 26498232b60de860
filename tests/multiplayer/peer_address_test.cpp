/*
 * Checks how the host's address is picked out of the match start info, once for connecting and
 * once for the line on the loading screen.
 */
#include <gtest/gtest.h>

#include "multiplayer/peer_address.h"

namespace kelvaro {
namespace {

TEST(PeerAddress, TheHostAndPortOfAMatchStart) {
    struct Case {
        const char* info;
        std::optional<std::string> host;
        std::optional<int> port;
    };
    // Host and port are looked up separately, and either may be missing. With several keys
    // present, host wins over host_ip and port over host_port, but a null is passed over for the
    // next key. A port may be text such as "4001"; 0 and 70000 are refused, as the highest port is
    // 65535.
    const Case cases[] = {
        {R"({"host":"10.0.0.2","port":4000})", "10.0.0.2", 4000},
        {R"({"match_host":"a","match_port":"4001"})", "a", 4001},
        {R"({"host_ip":"b","host_port":4002})", "b", 4002},
        {R"({"host":"a","host_ip":"b","port":1,"host_port":2})", "a", 1},
        {R"({"host":null,"host_ip":"b","port":null,"host_port":2})", "b", 2},
        {R"({"host":"a"})", "a", std::nullopt},
        {R"({"port":5})", std::nullopt, 5},
        {R"({"host":"","port":0})", std::nullopt, std::nullopt},
        {R"({"host":7,"port":"seven"})", std::nullopt, std::nullopt},
        {R"({"port":70000})", std::nullopt, std::nullopt},
        {R"([1])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const PeerHostAddress address = peer_host_address(Json::parse(c.info));
        EXPECT_EQ(address.host, c.host) << c.info;
        EXPECT_EQ(address.port, c.port) << c.info;
    }
}

// The line knows fewer names than the connection does: host_ip and host_port are accepted above
// but read as not provided here.
TEST(PeerAddress, TheOverlaysHostLine) {
    EXPECT_EQ(match_host_line(Json::parse(R"({"host":"1.2.3.4","port":5000})")),
              "Host: 1.2.3.4:5000");
    EXPECT_EQ(match_host_line(Json::parse(R"({"match_host":"h","match_port":"9"})")), "Host: h:9");
    EXPECT_EQ(match_host_line(Json::parse(R"({"host_ip":"h","host_port":9})")),
              "Host: (not provided)");
    EXPECT_EQ(match_host_line(Json::object()), "Host: (not provided)");
}

}  // namespace
}  // namespace kelvaro
