// The transport's pure pieces: frame headers, the message reader, the handshake checks,
// address keys and per-address slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/transport/address_slots.h"
#include "server/transport/websocket_framing.h"
#include "server/transport/websocket_handshake.h"
#include "support/ws_frames.h"

namespace kelvaro {
namespace {

using server::ws::HeaderStatus;
using server::ws::MessageReader;
using server::ws::Opcode;
using server::ws::ReadResult;
using test::client_frame;

// Keeps its own copy of the payload, so the collected messages can be compared after the reader
// has moved on or been given other bytes.
struct Seen {
    Opcode opcode;
    std::string payload;
    bool operator==(const Seen&) const = default;
};

// Feeds `bytes` in pieces of `step` bytes and collects what the reader hands out.
ReadResult feed_all(MessageReader& reader, const std::string& bytes, std::size_t step,
                    std::vector<Seen>& seen) {
    ReadResult result = ReadResult::Ok;
    // Stops at the first result other than Ok and returns it, leaving later pieces unfed. The step
    // must be at least 1, or the loop would never advance; a step larger than the input feeds it
    // all at once.
    for (std::size_t at = 0; at < bytes.size() && result == ReadResult::Ok; at += step) {
        // Each piece is a separate copy that is destroyed at the end of its round, so a reader
        // that kept pointers into earlier input, not the bytes themselves, would fail in the
        // small-step runs.
        std::string piece = bytes.substr(at, step);
        result = reader.feed(piece.data(), piece.size(), [&](const server::ws::Incoming& message) {
            seen.push_back({message.opcode, std::string(message.payload)});
            // True asks the reader to go on with the next message; returning false is what pauses
            // it.
            return true;
        });
    }
    return result;
}

TEST(FrameHeader, ClientHeadersAreReadOrRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        HeaderStatus status;
    };
    // NeedMore means that what has arrived is fine but too short, and Invalid that no further
    // bytes could mend it. The frame for "hi" has 2 header bytes and a 4-byte key, so a cut at 4
    // leaves half the key; a cut at 3 in the 300-byte frame leaves half of its 16-bit length. The
    // 126-byte ping is one past the 125 a control frame may carry. Literals with zero bytes are
    // given explicit lengths.
    const Case cases[] = {
        {"short text", client_frame(0x1, "hi"), HeaderStatus::Complete},
        {"16-bit length", client_frame(0x2, std::string(300, 'x')), HeaderStatus::Complete},
        {"64-bit length", client_frame(0x1, std::string(70000, 'x')), HeaderStatus::Complete},
        {"one byte", std::string("\x81", 1), HeaderStatus::NeedMore},
        {"no mask key yet", client_frame(0x1, "hi").substr(0, 4), HeaderStatus::NeedMore},
        {"16-bit length cut", client_frame(0x1, std::string(300, 'x')).substr(0, 3),
         HeaderStatus::NeedMore},
        {"unmasked", std::string("\x81\x02hi", 4), HeaderStatus::Invalid},
        {"reserved bit", std::string("\xc1\x82\0\0\0\0hi", 8), HeaderStatus::Invalid},
        {"unknown opcode", client_frame(0x3, "x"), HeaderStatus::Invalid},
        {"fragmented ping", client_frame(0x9, "x", false), HeaderStatus::Invalid},
        {"long ping", client_frame(0x9, std::string(126, 'x')), HeaderStatus::Invalid},
        {"64-bit top bit", std::string("\x81\xff\x80\0\0\0\0\0\0\0\0\0\0\0", 14),
         HeaderStatus::Invalid},
    };
    for (const auto& c : cases) {
        server::ws::FrameHeader header;
        EXPECT_EQ(server::ws::read_client_header(c.bytes.data(), c.bytes.size(), header), c.status)
            << c.name;
    }
}

// Each pair is a payload length and the header size it must produce. Up to 125 the length fits in
// the 2 basic bytes; from 126 two more are added, making 4; from 65536 eight are added, making 10.
// Server frames carry no mask key, so nothing else is counted.
TEST(FrameHeader, ServerHeadersUseTheShortestLength) {
    for (const auto& [length, size] :
         {std::pair<std::size_t, std::size_t>{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}}) {
        std::uint8_t header[server::ws::MAX_SERVER_HEADER_BYTES];
        EXPECT_EQ(server::ws::write_server_header(Opcode::Text, length, header), size) << length;
        EXPECT_EQ(header[0], 0x81);
    }
}

TEST(FrameHeader, ServerFramesOfEveryLengthReadBackWholeInAnyPieces) {
    using test::ServerFrame;
    // Builds the frame the reader is expected to return, always final, because the server side
    // under test here does not fragment.
    auto as_sent = [](Opcode opcode, std::string payload) {
        return ServerFrame{static_cast<std::uint8_t>(opcode), true, std::move(payload)};
    };
    // The payload sizes sit on both sides of each change in header form: 125 and 126, then 65535
    // and 65536. The empty text checks that a frame with no payload is still reported.
    const std::vector<ServerFrame> frames = {
        as_sent(Opcode::Text, ""),
        as_sent(Opcode::Ping, "are you there"),
        as_sent(Opcode::Text, std::string(125, 'a')),
        as_sent(Opcode::Text, std::string(126, 'b')),
        as_sent(Opcode::Binary, std::string(65535, 'c')),
        as_sent(Opcode::Text, std::string(65536, 'd')),
        as_sent(Opcode::Close, std::string("\x03\xe8", 2)),
    };
    std::string stream;
    for (const auto& frame : frames) {
        // The close frame has its own builder, which takes a status code and not a payload. The
        // expected payload is that code as two bytes, high byte first: 0x03e8 is 1000.
        stream += frame.opcode == static_cast<std::uint8_t>(Opcode::Close)
                      ? server::ws::close_frame(server::ws::CLOSE_NORMAL)
                      : server::ws::server_frame(static_cast<Opcode>(frame.opcode), frame.payload);
    }
    for (const std::size_t step :
         {stream.size(), std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        std::string arrived;
        std::vector<ServerFrame> seen;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            arrived += stream.substr(at, step);
            // One piece can complete several frames, so frames are taken until none is whole. What
            // remains in the buffer is the start of the next frame and waits for the following
            // piece.
            while (auto frame = test::take_server_frame(arrived)) {
                seen.push_back(std::move(*frame));
            }
        }
        EXPECT_TRUE(seen == frames) << "pieces of " << step << ": " << seen.size() << " frames";
        EXPECT_TRUE(arrived.empty()) << "pieces of " << step;
    }
}

TEST(MessageReader, MessagesAndControlFramesInAnyPieces) {
    const std::string stream = client_frame(0x1, "first") + client_frame(0x9, "are you there") +
                               client_frame(0x1, "frag", false) + client_frame(0xA, "") +
                               client_frame(0x0, "ment", false) + client_frame(0x0, "ed") +
                               client_frame(0x2, std::string(70000, 'b'));
    // The pong comes before "fragmented" although its frame was sent after "frag": control frames
    // may arrive between the fragments of a message and are handed out at once, while the message
    // waits for its last fragment. The three parts "frag", "ment" and "ed" come out as one message
    // with the opcode of the first.
    const std::vector<Seen> expected = {{Opcode::Text, "first"},
                                        {Opcode::Ping, "are you there"},
                                        {Opcode::Pong, ""},
                                        {Opcode::Text, "fragmented"},
                                        {Opcode::Binary, std::string(70000, 'b')}};
    // The same stream is read whole, byte by byte, in sevens and in blocks of 4096, so the cuts
    // fall inside headers, mask keys and payloads, and several frames may share a piece.
    for (const std::size_t step :
         {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        MessageReader reader(1 << 20);
        std::vector<Seen> seen;
        EXPECT_EQ(feed_all(reader, stream, step, seen), ReadResult::Ok) << step;
        EXPECT_EQ(seen, expected) << "pieces of " << step;
        EXPECT_FALSE(reader.in_progress());
        EXPECT_EQ(reader.held_bytes(), 0u) << "an idle reader holds no buffer";
    }
}

TEST(MessageReader, ProtocolErrorsAndOversizedMessages) {
    struct Case {
        const char* name;
        std::string bytes;
        ReadResult result;
    };
    // The reader's limit is 1000 bytes. The 2000-byte frame is cut to 20 bytes, 8 of header and 12
    // of payload, so its declared length alone must cause the refusal. The two 600-byte fragments
    // each fit but make 1200 together, so the limit applies to the joined message.
    const Case cases[] = {
        {"stray continuation", client_frame(0x0, "x"), ReadResult::ProtocolError},
        {"new message inside one", client_frame(0x1, "a", false) + client_frame(0x1, "b"),
         ReadResult::ProtocolError},
        {"unmasked", std::string("\x81\x01x", 3), ReadResult::ProtocolError},
        // Refused from the header alone: the rest of the bytes never need to arrive.
        {"one frame too big", client_frame(0x1, std::string(2000, 'x')).substr(0, 20),
         ReadResult::TooBig},
        {"fragments too big together",
         client_frame(0x1, std::string(600, 'x'), false) + client_frame(0x0, std::string(600, 'x')),
         ReadResult::TooBig},
    };
    for (const auto& c : cases) {
        MessageReader reader(1000);
        std::vector<Seen> seen;
        EXPECT_EQ(feed_all(reader, c.bytes, c.bytes.size(), seen), c.result) << c.name;
    }
}

TEST(MessageReader, UnfinishedWorkIsVisibleAndCompletedUnitsAreCounted) {
    MessageReader reader(1 << 20);
    std::vector<Seen> seen;
    const std::string frame = client_frame(0x1, std::string(1000, 'x'));
    // Feeds 500 of the frame's 1008 bytes, enough for the header and part of the payload, so
    // nothing is handed out yet. The held size is compared with at least, since a buffer may be
    // larger than its content.
    feed_all(reader, frame.substr(0, 500), 500, seen);
    EXPECT_TRUE(reader.in_progress());
    EXPECT_GE(reader.held_bytes(), 500u);
    EXPECT_EQ(reader.units_completed(), 0u);
    feed_all(reader, frame.substr(500), 1000, seen);
    EXPECT_FALSE(reader.in_progress());
    EXPECT_EQ(reader.units_completed(), 1u);

    // A message begun in fragments is in progress even between whole frames, and a control
    // frame inside it does not count as a finished unit.
    feed_all(reader, client_frame(0x1, "a", false) + client_frame(0x9, "p"), 64, seen);
    EXPECT_TRUE(reader.in_progress());
    EXPECT_EQ(reader.units_completed(), 1u);
    feed_all(reader, client_frame(0x0, "b"), 64, seen);
    EXPECT_FALSE(reader.in_progress());
    EXPECT_EQ(reader.units_completed(), 2u);
}

TEST(MessageReader, PauseKeepsTheRestForResume) {
    MessageReader reader(1 << 20);
    std::string stream =
        client_frame(0x1, "one") + client_frame(0x1, "two") + client_frame(0x1, "three");
    std::vector<std::string> seen;
    // Accepts one message and then asks the reader to stop by returning false.
    auto take_one = [&](const server::ws::Incoming& message) {
        seen.emplace_back(message.payload);
        return false;
    };
    // All three messages are given in this single call. After the pause the reader itself must
    // hold "two" and "three", because resume is passed no bytes.
    EXPECT_EQ(reader.feed(stream.data(), stream.size(), take_one), ReadResult::Paused);
    EXPECT_EQ(seen, std::vector<std::string>{"one"});
    // Whole messages that have not been handed out count as work in progress too, so a paused
    // reader does not look idle.
    EXPECT_TRUE(reader.in_progress());
    EXPECT_EQ(reader.resume(take_one), ReadResult::Paused);
    // This callback returns true, so the reader runs through "three" to the end of what it kept
    // and reports Ok, not Paused.
    EXPECT_EQ(reader.resume([&](const server::ws::Incoming& message) {
        seen.emplace_back(message.payload);
        return true;
    }),
              ReadResult::Ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(reader.in_progress());
}

TEST(Handshake, AcceptKeyAndChecks) {
    // The example of the protocol's own definition.
    EXPECT_EQ(server::websocket_accept_key("dGhlIHNhbXBsZSBub25jZQ=="),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    const server::OriginPolicy none;
    const server::OriginPolicy listed({"https://play.example.org", "http://localhost:8080"});
    const server::OriginPolicy any({"*"});
    struct Case {
        const char* name;
        server::UpgradeHeaders headers;
        // A reference to one of the three policies above, which must outlive the table.
        const server::OriginPolicy& origins;
        server::UpgradeVerdict verdict;
    };
    const std::string_view key = "dGhlIHNhbXBsZSBub25jZQ==";
    using V = server::UpgradeVerdict;
    // The third header value says whether an Origin header was sent at all, which is why an empty
    // one is refused while a missing one is accepted. A listed origin must match as a whole,
    // ignoring case: another port or a longer host name that merely begins with the listed one
    // does not pass.
    const Case cases[] = {
        {"game client, no origin", {key, "13", false, {}}, none, V::Accept},
        {"browser page", {key, "13", true, "https://evil.example"}, none, V::OriginRefused},
        {"empty origin header", {key, "13", true, ""}, none, V::OriginRefused},
        {"allowed origin", {key, "13", true, "https://play.example.org"}, listed, V::Accept},
        {"allowed, other case", {key, "13", true, "HTTPS://Play.Example.org"}, listed, V::Accept},
        {"look-alike origin",
         {key, "13", true, "https://play.example.org.evil"},
         listed,
         V::OriginRefused},
        {"other port", {key, "13", true, "http://localhost:8081"}, listed, V::OriginRefused},
        {"any origin", {key, "13", true, "https://whatever.example"}, any, V::Accept},
        {"old version", {key, "8", false, {}}, none, V::BadVersion},
        {"no key", {"", "13", false, {}}, none, V::BadKey},
        {"short key", {"abc==", "13", false, {}}, none, V::BadKey},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::check_upgrade(c.headers, c.origins), c.verdict) << c.name;
    }
}

TEST(AddressSlots, KeysAndTheCapPerAddress) {
    using server::address_key;
    // An IPv4 address gives a 4-byte key, and its IPv6-mapped form gives the same one, so a client
    // cannot gain a second share by the way its address is written. Text that is no address gives
    // an empty key.
    EXPECT_EQ(address_key("127.0.0.1").size(), 4u);
    EXPECT_EQ(address_key("::ffff:127.0.0.1"), address_key("127.0.0.1"));
    EXPECT_NE(address_key("127.0.0.1"), address_key("127.0.0.2"));
    // One IPv6 host commonly owns a whole /64: its addresses share one count.
    EXPECT_EQ(address_key("2001:db8:1:2::1"), address_key("2001:db8:1:2:ffff::9"));
    EXPECT_NE(address_key("2001:db8:1:2::1"), address_key("2001:db8:1:3::1"));
    EXPECT_EQ(address_key("not an address"), "");

    server::AddressSlots slots(2);
    const auto a = address_key("127.0.0.1");
    const auto b = address_key("127.0.0.2");
    EXPECT_TRUE(slots.acquire(a));
    EXPECT_TRUE(slots.acquire(a));
    // The third request for the same address exceeds the cap of 2 and must leave the count alone.
    // Had it been counted, the address would stand at 3, the release below would bring it to 2,
    // and the next acquire would fail.
    EXPECT_FALSE(slots.acquire(a));
    EXPECT_TRUE(slots.acquire(b));
    slots.release(a);
    EXPECT_TRUE(slots.acquire(a));
    EXPECT_EQ(slots.held(a), 2u);
    // Giving back the only slot of this address returns its count to zero, without touching the
    // two still held by the other.
    slots.release(b);
    EXPECT_EQ(slots.held(b), 0u);
}

}  // namespace
}  // namespace kelvaro
