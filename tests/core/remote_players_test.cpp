/*
 * Checks that RemotePlayers keeps its entries in the order they were created. entry() makes a
 * player or returns the existing one, while find() and at() only look up: an unknown name gives
 * null from the first and an exception from the second. keep_only() forgets the names it is not
 * given, so a later entry() for one of them starts at the end.
 */
#include "core/remote_players.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro {
namespace {

// Iteration order is what the order checks compare, so the names are not sorted.
std::vector<std::string> names(const RemotePlayers& players) {
    std::vector<std::string> list;
    for (const auto& [name, player] : players) {
        list.push_back(name);
    }
    return list;
}

TEST(RemotePlayers, PlayersStayInTheOrderFirstSeenAndAReturningOneComesLast) {
    RemotePlayers players;
    players.entry("zoe");
    players.entry("amy").samples.push_back(PositionSample{1.0, 10, 20});
    players.entry("max");
    EXPECT_EQ(names(players), (std::vector<std::string>{"zoe", "amy", "max"}));

    // A second look-up is the same entry: its samples stay.
    players.entry("amy").health = 40;
    EXPECT_EQ(players.size(), 3u);
    EXPECT_EQ(players.at("amy").health, 40);
    EXPECT_EQ(players.at("amy").samples, (std::vector<PositionSample>{{1.0, 10, 20}}));

    players.keep_only({"amy", "max"});
    EXPECT_EQ(names(players), (std::vector<std::string>{"amy", "max"}));
    EXPECT_FALSE(players.contains("zoe"));
    EXPECT_EQ(players.find("zoe"), nullptr);
    EXPECT_THROW((void)players.at("zoe"), std::out_of_range);
    players.entry("zoe");
    EXPECT_EQ(names(players), (std::vector<std::string>{"amy", "max", "zoe"}));
}

TEST(RemotePlayers, ANewEntryHasTheDrawingDefaultsAndNoSamples) {
    RemotePlayers players;
    // The reference points at the stored entry, so it is read before clear() removes it.
    const RemotePlayer& fresh = players.entry("amy");
    EXPECT_EQ(fresh.health, 100);
    EXPECT_EQ(fresh.max_health, 100);
    EXPECT_EQ(fresh.color, "blue");
    EXPECT_EQ(fresh.rank, "player");
    EXPECT_TRUE(fresh.samples.empty());
    players.clear();
    EXPECT_TRUE(players.empty());
}

}  // namespace
}  // namespace kelvaro
