/*
 * Table tests for the URL helpers: splitting a URL into parts, appending an encoded query, and
 * hiding secrets before a URL is shown. Each row pairs an input with its exact result, and
 * failures print the input.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(ParseUrl, AcceptedForms) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* target;
    };
    // The scheme is lowered but the host keeps its case. A missing port follows the scheme, 443
    // for wss and 80 for http. User info, fragment and IPv6 brackets are dropped, and an empty
    // path becomes "/".
    const Case cases[] = {
        {"ws://127.0.0.1:8765/ws", "ws", "127.0.0.1", 8765, "/ws"},
        {"WSS://Game.Example/ws?x=1#frag", "wss", "Game.Example", 443, "/ws?x=1"},
        {"http://h", "http", "h", 80, "/"},
        {"https://h:8443?q", "https", "h", 8443, "/?q"},
        {"ws://[::1]:9000/ws", "ws", "::1", 9000, "/ws"},
        {"ws://user:pw@h:1/ws", "ws", "h", 1, "/ws"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_url(c.url);
        ASSERT_TRUE(parsed.has_value()) << c.url;
        EXPECT_EQ(parsed->scheme, c.scheme) << c.url;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
        EXPECT_EQ(parsed->target, c.target) << c.url;
    }
}

// Ports 0 and 65536 lie just outside the accepted range.
TEST(ParseUrl, RejectedForms) {
    for (const char* url : {"", "127.0.0.1:8765", "ftp://h/", "ws://", "ws://:80/ws", "ws://h:0/",
                            "ws://h:65536/", "ws://h:12ab/", "ws://[::1/ws", "ws://[::1]x/"}) {
        EXPECT_FALSE(parse_url(url).has_value()) << url;
    }
}

TEST(WithQuery, EncodesEveryReservedCharacter) {
    EXPECT_EQ(with_query("/map-events", {{"map", "grass"}}), "/map-events?map=grass");
    // The é is encoded byte by byte from UTF-8, and an empty value keeps its "=".
    EXPECT_EQ(with_query("/p", {{"a b", "x&y=z/é"}, {"t", ""}}), "/p?a%20b=x%26y%3Dz%2F%C3%A9&t=");
    EXPECT_EQ(with_query("/p?k=1", {{"m", "2"}}), "/p?k=1&m=2");
    EXPECT_EQ(with_query("/p", {}), "/p");
}

// Names stay readable, but a part without "=" is hidden whole. Bare paths and text without a
// scheme are handled too.
TEST(RedactUrl, HidesQueryValuesAndUserInfo) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/api/coins/ann?token=abc", "/api/coins/ann?token=<redacted>"},
        {"/p?a=1&b=2&flag", "/p?a=<redacted>&b=<redacted>&<redacted>"},
        {"/p?", "/p?"},
        {"/plain/path", "/plain/path"},
        {"ws://ann:pw@127.0.0.1:9/ws?token=t#frag", "ws://127.0.0.1:9/ws?token=<redacted>"},
        {"https://h?key=k", "https://h?key=<redacted>"},
        {"user:pw@h:1", "h:1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redact_url(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace kelvaro
