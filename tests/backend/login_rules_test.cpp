/*
 * Checks the rules around logging in that need no server: the wording of a ban's end, the machine
 * identifier kept in a file, the payload sent with a player's requests, and the reading of login
 * and account-creation replies. Replies are passed in as JSON values, and the current time as a
 * number, so the results do not depend on a connection or a clock. The identifier tests use a
 * temporary folder and this machine's own data, so they compare values with each other rather than
 * with fixed text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "backend/login.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// The current time passed to the functions under test, fixed so that remaining times come out
// exact.
constexpr double NOW = 1'800'000'000.0;

struct ExpiryCase {
    const char* name;
    // Held as JSON because the expiry may be null, a number of seconds or text, and the type
    // changes the meaning: the text "0" gives no label, the number 0 is a moment long past.
    Json raw;
    std::string expected;
};

TEST(FormatBanExpiry, LabelsNumbersDatesAndText) {
    // Waits are rounded down and show at most two units: 90 s gives "1m", and 1d 2h 30m loses its
    // minutes. The capped wait of 9e15 s divided by 86400 is 104166666666 days, with two thirds of
    // a day, 16 h, left over. An offset is converted: 10:00+01:00 is 09:00 UTC, one hour after
    // NOW. Text that does not parse as a date is shown as it came.
    const std::vector<ExpiryCase> cases = {
        {"null", nullptr, ""},
        {"empty", "", ""},
        {"permanent", "permanent", ""},
        {"never in capitals", "  NEVER ", ""},
        {"text zero", "0", ""},
        {"none", "none", ""},
        {"free text", "7 days", "7 days"},
        {"90 s ahead", NOW + 90, "Expires in 1m"},
        {"30 s ahead", NOW + 30, "Expires in <1m"},
        {"past", NOW - 5, "Ban expired \u2014 try logging in again"},
        {"exactly now", NOW, "Ban expired \u2014 try logging in again"},
        {"number zero is a time", 0, "Ban expired \u2014 try logging in again"},
        {"1d 2h 30m drops minutes", NOW + 86400 + 2 * 3600 + 30 * 60, "Expires in 1d 2h"},
        {"3h 20m", NOW + 3 * 3600 + 20 * 60 + 5, "Expires in 3h 20m"},
        {"2 days flat", NOW + 2 * 86400, "Expires in 2d"},
        // Past what whole seconds in an int64 hold, the wait is capped at 9e15 s.
        {"far future", 1e300, "Expires in 104166666666d 16h"},
        // 1'800'000'000 is 2027-01-15T08:00:00Z.
        {"iso with Z", "2027-01-17T13:00:00Z", "Expires in 2d 5h"},
        {"iso with fraction", "2027-01-15T08:10:30.5", "Expires in 10m"},
        {"iso date only (past)", "2027-01-15", "Ban expired \u2014 try logging in again"},
        {"iso with offset is taken as UTC", "2027-01-15T10:00:00+01:00", "Expires in 1h"},
        {"unparseable date text", "2027-99-99", "2027-99-99"},
        {"dash text", "soon-ish", "soon-ish"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_ban_expiry(c.raw, NOW), c.expected) << c.name;
    }
}

TEST(Hwid, DigestIsStoredAndReadBack) {
    test::TempDir dir;
    const std::string first = get_hwid(dir.path());
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The identifier is the digest of the source text, 64 lower-case hex digits, which is why it
    // can be rebuilt after the file is lost.
    EXPECT_EQ(first, sha256_hex(hwid_source_text()));

    // Binary mode keeps line ends as they are, so a stray one would show up in the comparison.
    std::ifstream stored(dir.path() / HWID_FILE, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, first);  // the digest alone, no line end

    // A stored value wins (trimmed); deleting the file gives the same digest again.
    {
        // The block closes the stream, so the text is on disk before the file is read back.
        std::ofstream out(dir.path() / HWID_FILE, std::ios::trunc);
        out << "  abc123\n";
    }
    // The stored text is taken as it is after trimming; it need not look like a digest.
    EXPECT_EQ(get_hwid(dir.path()), "abc123");
    std::filesystem::remove(dir.path() / HWID_FILE);
    EXPECT_EQ(get_hwid(dir.path()), first);

    // A blank file is made afresh.
    {
        std::ofstream out(dir.path() / HWID_FILE, std::ios::trunc);
        out << "   ";
    }
    // Blank text must not count as stored, or the identifier would be empty.
    EXPECT_EQ(get_hwid(dir.path()), first);
}

TEST(Hwid, SourceHasFourParts) {
    const std::string source = hwid_source_text();
    // Three separators mean four parts. The last one must be plain decimal digits, so a hardware
    // address written in hex with colons would fail here.
    EXPECT_EQ(std::count(source.begin(), source.end(), '|'), 3);
    const std::string mac = source.substr(source.rfind('|') + 1);
    EXPECT_FALSE(mac.empty());
    EXPECT_EQ(mac.find_first_not_of("0123456789"), std::string::npos);
}

TEST(Sha256, KnownDigest) {
    // The standard's own example for "abc", which checks the hashing apart from the machine data
    // used above.
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AuthPayload, PairAndExtras) {
    // Both fields are present even when there is nothing to put in them, with empty text for a
    // missing token.
    EXPECT_EQ(_player_auth_payload("", Json::object()), (Json{{"username", ""}, {"token", ""}}));
    EXPECT_EQ(_player_auth_payload("ann", Json{{"token", "t1"}}, Json{{"about", "hi"}}),
              (Json{{"username", "ann"}, {"token", "t1"}, {"about", "hi"}}));
    // Extras override the pair; a token that is not text counts as missing.
    EXPECT_EQ(_player_auth_payload("ann", Json{{"token", 5}}, Json{{"username", "bob"}}),
              (Json{{"username", "bob"}, {"token", ""}}));
}

TEST(VerifyReply, Outcomes) {
    auto ok = interpret_verify_reply(Json{{"status", "ok"}, {"player", {{"token", "t"}}}}, NOW);
    EXPECT_EQ(ok.kind, LoginReplyKind::Ok);
    EXPECT_EQ(ok.message, "Login success");
    EXPECT_EQ(ok.player["token"], "t");

    auto no_player = interpret_verify_reply(Json{{"status", "ok"}}, NOW);
    // A success without a player gives an empty object, so callers can look up fields without
    // first checking for null.
    EXPECT_EQ(no_player.player, Json::object());

    // The expiry goes through the same formatting as above: 7200 s ahead becomes "Expires in 2h".
    // The missing admin name becomes empty text.
    auto banned = interpret_verify_reply(
        Json{{"status", "banned"}, {"ban_reason", "cheating"}, {"ban_expires", NOW + 7200}}, NOW);
    EXPECT_EQ(banned.kind, LoginReplyKind::Banned);
    EXPECT_EQ(banned.message, "Account banned");
    EXPECT_EQ(banned.ban_reason, "cheating");
    EXPECT_EQ(banned.ban_admin, "");
    EXPECT_EQ(banned.ban_expires, "Expires in 2h");

    auto refused =
        interpret_verify_reply(Json{{"status", "error"}, {"msg", "Wrong password"}}, NOW);
    EXPECT_EQ(refused.kind, LoginReplyKind::Refused);
    EXPECT_EQ(refused.message, "Wrong password");
    // No msg: nothing to show.
    EXPECT_EQ(interpret_verify_reply(Json{{"status", "error"}}, NOW).message, "");
    // No JSON at all gets a fixed message, whereas a JSON refusal without "msg" leaves the message
    // empty.
    EXPECT_EQ(interpret_verify_reply(std::nullopt, NOW).message, "Invalid credentials");
    EXPECT_EQ(interpret_verify_reply(Json::array(), NOW).kind, LoginReplyKind::Refused);
}

TEST(CreateReply, Outcomes) {
    EXPECT_EQ(interpret_create_reply(Json{{"status", "ok"}}),
              (std::pair<bool, std::string>{true, "Account created! Now login."}));
    // The server's text is searched without regard to case and replaced by a fixed sentence; other
    // texts are passed on unchanged.
    EXPECT_EQ(
        interpret_create_reply(Json{{"status", "error"}, {"msg", "User ALREADY EXISTS"}}).second,
        "Account already exists");
    EXPECT_EQ(interpret_create_reply(Json{{"status", "error"}, {"msg", "Name too short"}}).second,
              "Name too short");
    EXPECT_EQ(interpret_create_reply(Json{{"status", "error"}}).second, "Failed to create account");
    // Valid JSON that is not an object is treated like no reply, which keeps the field lookups off
    // a plain string.
    EXPECT_EQ(interpret_create_reply(Json("text")).second, "Invalid server response");
    EXPECT_EQ(interpret_create_reply(std::nullopt).second, "Invalid server response");
}

}  // namespace
}  // namespace kelvaro
