#include "net/host_address.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(HostAddress, LoopbackAndUnusableAddressesAreNeverPublished) {
    struct Case {
        const char* address;
        bool loopback;
    };
    for (const Case c : {Case{"127.0.0.1", true}, Case{"127.0.1.1", true},
                         Case{"127.255.255.254", true}, Case{"128.0.0.1", false},
                         Case{"10.0.0.7", false}, Case{"localhost", false}, Case{"", false}}) {
        EXPECT_EQ(is_loopback_ipv4(c.address), c.loopback) << c.address;
    }
    // Stock Debian names the machine 127.0.1.1: the next candidate is taken.
    EXPECT_EQ(first_publishable({std::string("127.0.1.1"), std::nullopt, std::string("0.0.0.0"),
                                 std::string("not an address"), std::string("192.168.4.20")}),
              std::optional<std::string>("192.168.4.20"));
    EXPECT_EQ(first_publishable({std::string("127.0.0.1")}), std::nullopt);
}

TEST(HostAddress, TheAddressTowardALoopbackBackendIsStillNotLoopback) {
    // The route toward a backend on this machine is the loopback one: another is published,
    // or none when the machine has no other address.
    for (const char* backend : {"127.0.0.1", "localhost", "", "no-such-host.invalid"}) {
        const auto address = publishable_ipv4(backend);
        if (address) {
            EXPECT_FALSE(is_loopback_ipv4(*address)) << backend << " gave " << *address;
        }
    }
}

}  // namespace
}  // namespace kelvaro
