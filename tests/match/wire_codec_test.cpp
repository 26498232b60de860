/*
 * Pins the JSON lines a match sends and reads, from single values up to whole messages. The first
 * tests feed hand-written text to parse_wire_line, wire_int and wire_truth, which settle what
 * counts as a message, a number or a true value. The later ones encode a join, an input or a full
 * MatchState, parse the line again and decode it, so a key renamed on one side alone fails here.
 * Two more give the decoder and the encoder damaged content and expect a usable result instead of
 * an exception. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "match/match_state.h"
#include "match/wire_codec.h"
#include "match/wire_values.h"

namespace kelvaro {
namespace {

// The outer object counts as a level: six arrays inside it make seven, which passes, while eight
// make nine, which does not. Depth has to be counted outside strings only, or the row with
// brackets in its text would fail. The last row holds an escaped quote, which must not end the
// string early.
TEST(WireCodec, OnlyObjectsOfModestNestingAreMessages) {
    // The line is a std::string, not a const char* as in the tables below, because one row is
    // built by joining two runs of brackets.
    struct Case {
        std::string line;
        bool message;
    };
    const Case cases[] = {
        {R"({"type":"input"})", true},
        {R"(  {"type":"join"}  )", true},
        {"", false},
        {"not json", false},
        {R"({"type":"input")", false},
        {"[1,2,3]", false},
        {"42", false},
        {R"("text")", false},
        {std::string(9, '[') + std::string(9, ']'), false},
        {R"({"a":[[[[[[[[1]]]]]]]]})", false},                     // nine levels
        {R"({"a":[[[[[[1]]]]]]})", true},                          // seven
        {R"({"text":"[[[[[[[[[[[[[[[[[[[[", "type":"x"})", true},  // brackets inside text
        {"{\"type\":\"st\\\"ate\"}", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_wire_line(c.line).has_value(), c.message) << c.line;
    }
}

// Fractions are cut toward zero, so -12.9 gives -12 and not -13. Text may carry spaces and a sign
// but must be a whole number: " -5 " gives -5, "1.5" gives nothing. Numbers beyond int stop at its
// limits, so 1e300 gives 2147483647.
TEST(WireCodec, ValuesConvertAsTheSendersConvertThem) {
    struct Case {
        const char* json;
        std::optional<int> value;
    };
    // An empty {} in the second column means no value, which differs from a value of 0. The last
    // row is the largest unsigned 64-bit number; taken as a signed one it would become -1 instead
    // of stopping at the upper limit.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"12.9", 12},
        {"-12.9", -12},
        {"true", 1},
        {"false", 0},
        {R"("34")", 34},
        {R"(" -5 ")", -5},
        {R"("+8")", 8},
        {R"("1.5")", {}},
        {R"("abc")", {}},
        {R"("")", {}},
        {"null", {}},
        {"[]", {}},
        {"{}", {}},
        {"1e300", 2147483647},
        {"-1e300", -2147483648},
        {"18446744073709551615", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wire_int(Json::parse(c.json)), c.value) << c.json;
    }
}

// Truth goes by emptiness and zero, not by meaning.
TEST(WireCodec, TruthOfValues) {
    for (const char* falsy : {"false", "0", "0.0", R"("")", "[]", "{}", "null"}) {
        EXPECT_FALSE(wire_truth(Json::parse(falsy))) << falsy;
    }
    // The text "no" is true because it is not empty, and [0] and {"a":0} are true because they
    // hold one element, whatever that element is.
    for (const char* truthy : {"true", "1", "-2", "0.5", R"("no")", "[0]", R"({"a":0})"}) {
        EXPECT_TRUE(wire_truth(Json::parse(truthy))) << truthy;
    }
}

// The last two arguments of decode_input stand in for mx and my only when the key is absent. A key
// that is present but cannot be converted, null included, makes the whole input Malformed. A
// missing, empty or non-text username gives NoName.
TEST(WireCodec, InputsReadWithDefaultsAndUnusableValuesDropTheSender) {
    struct Case {
        const char* json;
        InputReading reading;
        int mx;
        int my;
    };
    const Case cases[] = {
        {R"({"type":"input","username":"amy","mx":10,"my":"20"})", InputReading::Read, 10, 20},
        {R"({"type":"input","username":"amy"})", InputReading::Read, 450, 350},
        {R"({"type":"input","username":"amy","mx":"left"})", InputReading::Malformed, 0, 0},
        {R"({"type":"input","username":"amy","my":null})", InputReading::Malformed, 0, 0},
        {R"({"type":"input","mx":1})", InputReading::NoName, 0, 0},
        {R"({"type":"input","username":""})", InputReading::NoName, 0, 0},
        {R"({"type":"input","username":5})", InputReading::NoName, 0, 0},
    };
    for (const auto& c : cases) {
        const InputDecode decode = decode_input(Json::parse(c.json), 450, 350);
        EXPECT_EQ(decode.reading, c.reading) << c.json;
        // For the other readings the mx and my columns are fillers, so the decoded numbers are
        // left unchecked.
        if (c.reading == InputReading::Read) {
            EXPECT_EQ(decode.input.mx, c.mx) << c.json;
            EXPECT_EQ(decode.input.my, c.my) << c.json;
        }
    }
    // Keys follow the rules of wire_truth: "x" counts as pressed and [] as released. The message
    // has no type, so decode_input must not depend on one; telling messages apart is left to the
    // caller.
    const auto keys = decode_input(
        Json::parse(R"({"username":"amy","left":1,"right":0,"up":"x","down":[],"shoot":true,
                        "weapon":"Shotgun"})"),
        0, 0);
    EXPECT_TRUE(keys.input.left);
    EXPECT_FALSE(keys.input.right);
    EXPECT_TRUE(keys.input.up);
    EXPECT_FALSE(keys.input.down);
    EXPECT_TRUE(keys.input.shoot);
    EXPECT_EQ(keys.input.weapon, "Shotgun");
    // A weapon that is not text falls back to "Pistol" and does not spoil the input, unlike a bad
    // mx or my.
    EXPECT_EQ(decode_input(Json::parse(R"({"username":"amy","weapon":3})"), 0, 0).input.weapon,
              "Pistol");
}

TEST(WireCodec, JoinAndInputLinesReadBack) {
    const std::string join = encode_join("amy", "tok", "red", "admin", "SMG");
    ASSERT_EQ(join.back(), '\n');
    // Here the line feed is cut off as a line reader would do it; the input below is parsed with
    // its line feed still on. Both forms have to be accepted.
    const auto message = parse_wire_line(join.substr(0, join.size() - 1));
    ASSERT_TRUE(message);
    EXPECT_EQ(wire_type(*message), "join");
    const JoinMessage read = decode_join(*message);
    EXPECT_EQ(read.username, "amy");
    EXPECT_EQ(read.token, "tok");
    EXPECT_EQ(read.color, "red");
    EXPECT_EQ(read.rank, "admin");
    EXPECT_EQ(read.weapon, "SMG");

    InputMessage input;
    input.username = "amy";
    input.right = true;
    input.shoot = true;
    input.mx = 321;
    input.my = 123;
    input.weapon = "Rifle";
    const auto line = encode_input(input, 1.5);
    // The defaults are 0, so 321 can only have come from the line itself.
    const auto back = decode_input(*parse_wire_line(line), 0, 0);
    ASSERT_EQ(back.reading, InputReading::Read);
    EXPECT_TRUE(back.input.right);
    EXPECT_FALSE(back.input.left);
    EXPECT_TRUE(back.input.shoot);
    EXPECT_EQ(back.input.mx, 321);
    EXPECT_EQ(back.input.weapon, "Rifle");
    // decode_input's result is not asked for the time stamp; it is checked on the raw message.
    EXPECT_EQ(parse_wire_line(line)->at("ts"), 1.5);
}

TEST(WireCodec, AStateCarriesTheWholeWorldAndReadsBack) {
    MatchState state = new_match_state(100.0);
    state.tick = 41;
    state.wave = 3;
    // This travels under another name: the reader finds it again as total_enemies.
    state.enemies_per_wave = 17;
    state.score = 250;
    MatchPlayer amy;
    // Fractions here and below show the cut to whole numbers on the way through: 100.9 reads back
    // as 100 and the bullet's vy of -3.7 as -3, not -4.
    amy.x = 100.9;
    amy.y = 200.2;
    amy.health = 60;
    amy.color = "red";
    amy.rank = "admin";
    state.players.put("amy", amy);
    MatchPlayer bob;  // joined by an input only: no colour or rank yet
    bob.x = 5;
    bob.y = 6;
    state.players.put("bob", bob);
    state.bullets.push_back(HostBullet{"b1-0", 10.7, 20.2, 19.9, -3.7, "amy", 12});
    state.enemies.push_back(MatchEnemy{"z5", 30.6, 40.1, 64, 64, 480});
    state.power_ups.push_back(MatchPowerUp{"p9", "shield", 70, 80});
    state.notify("amy killed a zombie!", Rgb{255, 200, 50}, 99.5);

    const std::string line = encode_state(state);
    ASSERT_EQ(line.back(), '\n');
    // The receiver splits the stream at line feeds, so one inside the message would break it into
    // two unreadable halves.
    EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line
    const auto message = parse_wire_line(line);
    ASSERT_TRUE(message);
    EXPECT_EQ(wire_type(*message), "state");
    EXPECT_EQ(message->at("tick"), 41);
    // A colour that is not known yet is sent as null, not left out; the reader turns it into a
    // default further down.
    EXPECT_TRUE(message->at("players")[1].at("color").is_null());
    EXPECT_EQ(message->at("notifications")[0].at("time"), 99.5);

    const StateMessage read = decode_state(*message);
    EXPECT_EQ(read.wave, 3);
    EXPECT_EQ(read.total_enemies, 17);
    EXPECT_EQ(read.score, 250);
    EXPECT_EQ(read.level, 1);
    ASSERT_EQ(read.players.size(), 2u);
    EXPECT_EQ(read.players[0].username, "amy");
    EXPECT_EQ(read.players[0].x, 100);
    EXPECT_EQ(read.players[0].y, 200);
    EXPECT_EQ(read.players[0].health, 60);
    EXPECT_EQ(read.players[0].rank, "admin");
    EXPECT_EQ(read.players[1].color, "blue");  // null reads as the default
    EXPECT_EQ(read.players[1].rank, "player");
    ASSERT_EQ(read.bullets.size(), 1u);
    EXPECT_EQ(read.bullets[0].x, 10);
    EXPECT_EQ(read.bullets[0].vx, 19);
    EXPECT_EQ(read.bullets[0].vy, -3);
    EXPECT_EQ(read.bullets[0].owner, "amy");
    ASSERT_EQ(read.bots.size(), 1u);
    EXPECT_EQ(read.bots[0].rect, (IntRect{30, 40, 64, 64}));
    EXPECT_EQ(read.bots[0].hp, 480);
    ASSERT_EQ(read.power_ups.size(), 1u);
    EXPECT_EQ(read.power_ups[0].type, "shield");
    ASSERT_EQ(read.notifications.size(), 1u);
    EXPECT_EQ(read.notifications[0].color, (Rgb{255, 200, 50}));
}

// Bad entries are dropped one by one, so a single broken bullet does not cost the rest of the
// state. A player needs a username, and here the entry without one and the bare 7 disappear. The
// bullet without y and the bot without id and h go too, and a powerups value that is not a list
// reads as an empty one.
TEST(WireCodec, AStateReaderLeavesOutWhatItCannotRead) {
    const auto message = Json::parse(R"({"type":"state","wave":"x",
        "players":[{"username":"amy"},{"x":1},7,{"username":"bob","x":"9","health":"low"}],
        "bullets":[{"id":"b1","x":1},{"id":"b2","x":1,"y":2}],
        "bots":[{"x":1,"y":2,"w":32},{"id":"z1","x":1,"y":2,"w":32,"h":32}],
        "powerups":{"not":"a list"},
        "notifications":[{"text":"hi","color":[300,-4,"x"]},{"text":"ok","color":[1,2,3]},{}]})");
    const StateMessage read = decode_state(message);
    // Unreadable and absent are treated alike: wave is "x" and score is missing, and both come
    // back without a value, so a caller can tell them from 0.
    EXPECT_FALSE(read.wave);
    EXPECT_FALSE(read.score);
    ASSERT_EQ(read.players.size(), 2u);
    EXPECT_FALSE(read.players[0].x);  // missing: the client places it
    EXPECT_EQ(read.players[1].x, 9);
    EXPECT_EQ(read.players[1].health, 100);
    ASSERT_EQ(read.bullets.size(), 1u);
    EXPECT_EQ(read.bullets[0].id, "b2");
    ASSERT_EQ(read.bots.size(), 1u);
    EXPECT_TRUE(read.power_ups.empty());
    ASSERT_EQ(read.notifications.size(), 2u);
    // The colour falls back as a whole. Limiting each part to its range would have turned 300 and
    // -4 into 255 and 0, not into white.
    EXPECT_EQ(read.notifications[0].color, (Rgb{255, 255, 255}));
    EXPECT_EQ(read.notifications[1].color, (Rgb{1, 2, 3}));
}

TEST(WireCodec, MalformedTextFromAPeerGoesOutReplacedNotThrown) {
    MatchState state = new_match_state(0.0);
    // The byte 0xff occurs in no valid UTF-8 text, and the JSON library's dump throws on such text
    // unless told to replace it. The space after it also ends the hex escape.
    state.players.put(std::string("bad\xff name"), MatchPlayer{});
    const std::string line = encode_state(state);
    EXPECT_TRUE(parse_wire_line(line).has_value());
    // This compares raw text, so the order of the keys and the absence of spaces are fixed as
    // well.
    EXPECT_EQ(encode_match_end("all_dead", 4),
              "{\"type\":\"match_end\",\"reason\":\"all_dead\",\"wave\":4}\n");
}

}  // namespace
}  // namespace kelvaro
