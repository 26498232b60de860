// The pure rules behind the multiplayer screens: how listings and lobbies are read from the
// backend's records, the creation form's number and map rules, and what the lobby shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/lobby_records.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"

namespace kelvaro {
namespace {

// Calls the rule functions directly with literal JSON or plain values and compares what they
// return, without a client, a window or a backend. Records are first read into ServerListing or
// LobbyRecord, and labels, leader and readiness are then worked out from those structs, so a
// reading error also shows up in the later steps. The form rules and the ammunition rule take
// plain values. Tables hold the edge cases, and a trace or streamed label names the row that
// failed.
TEST(ServerListing, IdComesFromIdThenCapitalIdThenServerId) {
    struct Case {
        const char* entry;
        std::optional<std::string> id;
    };
    // Ids come out as text whatever their JSON kind, so 7 is expected as "7". A fraction such as
    // 2.5 is no id.
    const std::vector<Case> cases{
        {R"({"id": 7, "ID": 8, "server_id": 9})", "7"},
        {R"({"ID": 8, "server_id": 9})", "8"},
        {R"({"server_id": 9})", "9"},
        {R"({"server_id": "lobby-9"})", "lobby-9"},
        // A value of the wrong kind counts as missing and the next key is asked.
        {R"({"id": null, "ID": true, "server_id": 9})", "9"},
        {R"({"id": "", "server_id": 4})", "4"},
        {R"({"id": 2.5})", std::nullopt},
        {R"({"name": "no id"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(read_server_listing(Json::parse(c.entry)).id, c.id);
    }
}

// The second entry has a wrong kind in each field: the text "3" counts as 0 players, a null
// maximum becomes 4 and the text "yes" does not make it private.
TEST(ServerListing, MissingOrWrongFieldsTakeTheirDefaults) {
    const auto listings = read_server_listings(Json::parse(R"([
        {"id": 1, "name": "Full", "current_players": 4, "max_players": 4, "private": true},
        {"id": 2, "current_players": "3", "max_players": null, "private": "yes"},
        "not a listing",
        {"id": 3, "max_players": 0}
    ])"));
    // Four entries give three listings, as the bare string is dropped. The assertion also protects
    // the indexing below.
    ASSERT_EQ(listings.size(), 3u);
    EXPECT_EQ(listings[0], (ServerListing{"1", "Full", 4, 4, true}));
    EXPECT_EQ(listings[1], (ServerListing{"2", std::nullopt, 0, 4, false}));
    EXPECT_EQ(player_count_label(listings[0]), "4/4");
    EXPECT_EQ(player_count_label(listings[1]), "0/4");
    // A maximum of 0 that is really given is kept and means no limit, unlike the null above, which
    // turned into 4.
    EXPECT_EQ(player_count_label(listings[2]), "0/\u221e");
    // An object instead of an array gives an empty list.
    EXPECT_TRUE(read_server_listings(Json::object()).empty());
}

// Text made of digits goes out as a JSON number and other text stays text. server_id_number needs
// the whole text to be digits, so "12a" gives nothing rather than 12.
TEST(ServerId, TextNumberAndWireForms) {
    EXPECT_EQ(server_id_json("12"), Json(12));
    EXPECT_EQ(server_id_json("lobby-9"), Json("lobby-9"));
    EXPECT_EQ(server_id_number("12"), 12);
    EXPECT_EQ(server_id_number(""), std::nullopt);
    EXPECT_EQ(server_id_number("12a"), std::nullopt);
}

TEST(LobbyRecord, BareNamesAreUnreadyPlayersAndObjectsKeepTheirFields) {
    const LobbyRecord lobby = read_lobby_record(Json::parse(R"({
        "server": {"id": 5, "name": "Night", "map": "snow", "created_by": "amy"},
        "leader": "ben",
        "members": ["amy", {"username": "ben", "ready": true, "rank": "admin"},
                    {"username": "cho", "ready": "yes"}, 42]
    })"));
    EXPECT_EQ(lobby.server_id, "5");
    EXPECT_EQ(lobby.server_name, "Night");
    EXPECT_EQ(lobby.map, "snow");
    // The members array has four entries, but 42 is neither a name nor an object and is skipped.
    ASSERT_EQ(lobby.members.size(), 3u);
    EXPECT_EQ(lobby.members[0], (LobbyMember{"amy", false, std::nullopt}));
    EXPECT_EQ(lobby.members[1], (LobbyMember{"ben", true, "admin"}));
    // Ready must be a JSON boolean; the text "yes" reads as not ready.
    EXPECT_EQ(lobby.members[2], (LobbyMember{"cho", false, std::nullopt}));
    // The flag passed in decides the "(Leader)" suffix; member_line gets no lobby to look it up
    // in. A missing rank reads PLAYER and "admin" is shown in capitals.
    EXPECT_EQ(member_line(lobby.members[0], false), "- amy [PLAYER]");
    EXPECT_EQ(member_line(lobby.members[1], true), "- ben [ADMIN] (Leader)");
    EXPECT_FALSE(member_ready(lobby, "amy"));
    EXPECT_TRUE(member_ready(lobby, "ben"));
    // A name that is not in the lobby counts as not ready.
    EXPECT_FALSE(member_ready(lobby, "nobody"));
}

// An empty members array does not end the search: the names are then taken from lobby.players.
TEST(LobbyRecord, MembersFromPlayersOrTheNestedLobbyAndTheLeaderFallback) {
    const LobbyRecord nested = read_lobby_record(Json::parse(
        R"({"server": {"created_by": "amy"}, "members": [], "lobby": {"players": ["amy", "ben"]}})"));
    ASSERT_EQ(nested.members.size(), 2u);
    EXPECT_EQ(nested.members[1].username, "ben");
    EXPECT_EQ(nested.server_name, std::nullopt);
    // No leader is named, so the creator from the server object stands in.
    EXPECT_EQ(lobby_leader(nested), "amy");
    // With an empty leader and no creator the answer is an empty string; the first player, "x", is
    // not promoted.
    EXPECT_EQ(lobby_leader(read_lobby_record(Json::parse(R"({"players": ["x"], "leader": ""})"))),
              "");
    // JSON that is no object still gives a usable record without members.
    EXPECT_TRUE(read_lobby_record(Json("not a lobby")).members.empty());
}

// Digits are held to the range 2 to 4, so 1 gives 2 and 7 gives 4. Only 0 depends on the
// permission: it stays 0 where unlimited is allowed and otherwise becomes 2.
TEST(CreationForm, TypedDigitsGiveTheMaximumPlayers) {
    struct Case {
        int digit;
        bool unlimited_allowed;
        int value;
    };
    const std::vector<Case> cases{
        {0, false, 2}, {1, false, 2}, {2, false, 2}, {3, false, 3}, {4, false, 4},
        {5, false, 4}, {9, false, 4}, {0, true, 0},  {1, true, 2},  {7, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.digit) + (c.unlimited_allowed ? " unlimited" : ""));
        EXPECT_EQ(max_players_after_digit(c.digit, c.unlimited_allowed), c.value);
    }
}

// Sending treats a forbidden 0 differently from typing it: here it becomes 4, not 2. Other values
// are held to 2 to 4, so 1 gives 2 and 12 gives 4.
TEST(CreationForm, MaximumSentWithTheRequest) {
    EXPECT_EQ(max_players_to_send(0, false), 4);
    EXPECT_EQ(max_players_to_send(0, true), 0);
    EXPECT_EQ(max_players_to_send(1, true), 2);
    EXPECT_EQ(max_players_to_send(3, false), 3);
    EXPECT_EQ(max_players_to_send(12, false), 4);
}

// Letter case is ignored but the whole word must match, so "DEVELOPER" passes and "developers"
// does not.
TEST(CreationForm, OwnersAndDevelopersMayCreateUnlimitedServers) {
    for (const char* rank : {"owner", "developer", "DEVELOPER", "Owner"}) {
        EXPECT_TRUE(rank_allows_unlimited_server(rank)) << rank;
    }
    for (const char* rank : {"admin", "moderator", "player", "", "developers"}) {
        EXPECT_FALSE(rank_allows_unlimited_server(rank)) << rank;
    }
}

// As many steps as the cycle has maps must lead from "grass" back to "grass", which therefore
// comes last in seen, with "pvp" just before it.
TEST(CreationForm, MapCycleVisitsEveryMatchMapThenStartsAgain) {
    std::string map = "grass";
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < MAP_CYCLE.size(); ++i) {
        map = next_map_in_cycle(map);
        seen.push_back(map);
    }
    EXPECT_EQ(seen.front(), "desert");
    EXPECT_EQ(seen[seen.size() - 2], "pvp");
    EXPECT_EQ(seen.back(), "grass");
    // A map outside the cycle restarts it at "grass".
    EXPECT_EQ(next_map_in_cycle("moon"), "grass");
    EXPECT_EQ(map_display_name("pvp"), "PVP Arena");
    EXPECT_EQ(map_display_name("autumn"), "Autumn");
    // Milliseconds are rounded up, so 1001 gives 2 and a countdown shows 0 only when no time is
    // left.
    EXPECT_EQ(seconds_left(1), 1);
    EXPECT_EQ(seconds_left(1000), 1);
    EXPECT_EQ(seconds_left(1001), 2);
    EXPECT_EQ(seconds_left(0), 0);
}

TEST(StartMatch, RefusedOnlyWhenEveryOwnedWeaponIsEmpty) {
    // A finite weapon is empty once filled and down to 0; one never through a run start is not.
    struct Rounds {
        // An unset optional stands for a weapon with no entry in the ammunition map, which is a
        // different state from an entry of 0.
        const char* weapon;
        std::optional<std::int64_t> mag;
        std::optional<std::int64_t> reserve;
    };
    struct Case {
        const char* what;
        std::vector<std::string> owned;
        std::vector<Rounds> rounds;
        bool refused;
    };
    // The start is refused only if no owned weapon can fire. Pistol 0/0 with Rifle 0/160 passes
    // because of the Rifle's reserve, but the same kind of rounds for an unowned Rifle change
    // nothing. An owned Laser always passes, even at 0/0.
    const std::vector<Case> cases{
        {"an empty Pistol", {"Pistol"}, {{"Pistol", 0, 0}}, true},
        {"a Pistol below zero", {"Pistol"}, {{"Pistol", 0, -3}}, true},
        {"a round in the magazine", {"Pistol"}, {{"Pistol", 1, 0}}, false},
        {"rounds in reserve", {"Pistol"}, {{"Pistol", 0, 5}}, false},
        {"an empty Pistol and a loaded Rifle",
         {"Pistol", "Rifle"},
         {{"Pistol", 0, 0}, {"Rifle", 0, 160}},
         false},
        {"both empty", {"Pistol", "Rifle"}, {{"Pistol", 0, 0}, {"Rifle", 0, 0}}, true},
        {"an unowned Rifle's rounds do not count",
         {"Pistol"},
         {{"Pistol", 0, 0}, {"Rifle", 30, 160}},
         true},
        {"the Laser needs none", {"Pistol", "Laser"}, {{"Pistol", 0, 0}, {"Laser", 0, 0}}, false},
        {"a Pistol never filled", {"Pistol"}, {{"Pistol", std::nullopt, 0}}, false},
        {"a reserve never given", {"Pistol"}, {{"Pistol", 0, std::nullopt}}, false},
    };
    for (const Case& c : cases) {
        WeaponState weapons;
        weapons.owned_weapons = c.owned;
        for (const Rounds& r : c.rounds) {
            // Writes a key only when the row gives a value. Storing 0 for an unset one would turn
            // "never filled" into "empty" and change the expected answer.
            if (r.mag) {
                weapons.ammo_in_mag[r.weapon] = *r.mag;
            }
            if (r.reserve) {
                weapons.ammo_reserve[r.weapon] = *r.reserve;
            }
        }
        EXPECT_EQ(every_owned_weapon_empty(weapons), c.refused) << c.what;
    }
}

TEST(StartMatch, LoggedPayloadKeepsEverythingButTheToken) {
    const Json payload{{"id", 3}, {"username", "amy"}, {"token", "s3cr3t"}, {"port", 4000}};
    const Json logged = redact_token(payload);
    EXPECT_EQ(logged["token"], "<redacted>");
    EXPECT_EQ(logged["username"], "amy");
    EXPECT_EQ(logged["port"], 4000);
    // Searches the whole serialised text, so a copy of the token under another key would be found
    // as well.
    EXPECT_EQ(logged.dump().find("s3cr3t"), std::string::npos);
    // A payload without a token comes back unchanged; no "<redacted>" entry is added.
    EXPECT_EQ(redact_token(Json{{"id", 3}}), (Json{{"id", 3}}));
}

}  // namespace
}  // namespace kelvaro
