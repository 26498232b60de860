/*
 * Checks how a peer address becomes the key that callers are grouped under.
 */
#include "server/accounts/caller_address.h"

#include <gtest/gtest.h>

namespace kelvaro::server {
namespace {

TEST(CallerAddressKey, Table) {
    struct Case {
        const char* peer;
        const char* key;
    };
    // IPv6 peers sharing their first 64 bits share a key, as both 2001:db8:1:2 rows show. IPv4
    // keeps the full address, and text that is no address comes back unchanged.
    for (const auto& c : {
             Case{"127.0.0.1", "127.0.0.1"},
             Case{"127.1.2.3", "127.1.2.3"},
             Case{"::ffff:127.1.2.3", "127.1.2.3"},  // IPv4 on a dual-stack socket
             Case{"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
             Case{"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
             Case{"::1", "::/64"},
             Case{"", ""},
             Case{"not an address", "not an address"},
         }) {
        EXPECT_EQ(caller_address_key(c.peer), c.key) << c.peer;
    }
}

}  // namespace
}  // namespace kelvaro::server
