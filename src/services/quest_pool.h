/*
 * Holds the fixed table of quests as compile-time data, with a lookup by id. Each row ties a goal,
 * made of an event name and a target amount, to a reward given both as display text and as
 * numbers. The rows are constants, so a player's progress cannot be stored in them.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelvaro {

// One quest of the fixed pool. The pool's order is the index space of the daily draw and the
// order quests are shown in.
struct QuestDefinition {
    // Must be unique in the pool, since find_quest stops at the first match.
    std::string_view id;
    std::string_view name;
    std::string_view description;
    // Measured in the unit of `event`: kills for enemy_killed, a wave number for wave_reached,
    // seconds for play_time, so 5 minutes is 300.
    double target;
    // Several quests can share one event; coin_bonus_30 and wave_3 both name wave_reached with
    // target 3.
    std::string_view event;
    // Written by hand beside the numbers below, so change them together: "+15 Coins" belongs to
    // reward_coins 15.
    std::string_view reward_description;
    // 0 for coin quests; each row pays either score or coins, not both.
    int reward_score;
    int reward_coins;  // 0 for score quests
};

inline constexpr std::size_t DAILY_QUEST_COUNT = 3;

// Inserting, removing or reordering rows changes which quest a drawn index means. The size is
// written out and must follow the row count: too small does not compile, too large leaves empty
// quests at the end.
inline constexpr std::array<QuestDefinition, 24> QUEST_POOL{{
    {"kill_10", "Trigger Happy", "Kill 10 enemies", 10, "enemy_killed", "+100 Score", 100, 0},
    {"kill_25", "Pest Control", "Kill 25 enemies", 25, "enemy_killed", "+200 Score", 200, 0},
    {"kill_50", "Exterminator", "Kill 50 enemies", 50, "enemy_killed", "+350 Score", 350, 0},
    {"kill_100", "Mass Destruction", "Kill 100 enemies", 100, "enemy_killed", "+600 Score", 600, 0},
    {"coin_bonus_15", "Lucky Find", "Complete a match", 1, "session_ended", "+15 Coins", 0, 15},
    {"coin_bonus_30", "Treasure Hunter", "Reach wave 3", 3, "wave_reached", "+30 Coins", 0, 30},
    {"wave_3", "Holding Ground", "Survive to wave 3", 3, "wave_reached", "+150 Score", 150, 0},
    {"wave_5", "Storm Rider", "Survive to wave 5", 5, "wave_reached", "+250 Score", 250, 0},
    {"wave_10", "Fortress Builder", "Survive to wave 10", 10, "wave_reached", "+500 Score", 500, 0},
    {"wave_15", "Unbreakable", "Survive to wave 15", 15, "wave_reached", "+800 Score", 800, 0},
    {"level_3", "Getting Stronger", "Reach level 3", 3, "level_reached", "+200 Score", 200, 0},
    {"level_5", "Veteran", "Reach level 5", 5, "level_reached", "+400 Score", 400, 0},
    {"level_8", "Elite Soldier", "Reach level 8", 8, "level_reached", "+700 Score", 700, 0},
    {"powerup_3", "Power Hungry", "Collect 3 power-ups", 3, "powerup_collected", "+120 Score", 120,
     0},
    {"powerup_7", "Power Surge", "Collect 7 power-ups", 7, "powerup_collected", "+280 Score", 280,
     0},
    {"powerup_12", "Power Addict", "Collect 12 power-ups", 12, "powerup_collected", "+450 Score",
     450, 0},
    {"play_5min", "Warming Up", "Play for 5 minutes", 300, "play_time", "+100 Score", 100, 0},
    {"play_15min", "In the Zone", "Play for 15 minutes", 900, "play_time", "+250 Score", 250, 0},
    {"play_30min", "Dedicated Fighter", "Play for 30 minutes", 1800, "play_time", "+500 Score", 500,
     0},
    {"boss_1", "David vs Goliath", "Defeat 1 boss", 1, "boss_killed", "+400 Score", 400, 0},
    {"boss_3", "Boss Hunter", "Defeat 3 bosses", 3, "boss_killed", "+900 Score", 900, 0},
    {"score_500", "Sharpshooter", "Earn 500 score in one run", 500, "score_milestone", "+150 Score",
     150, 0},
    {"score_1000", "High Roller", "Earn 1000 score in one run", 1000, "score_milestone",
     "+300 Score", 300, 0},
    {"score_2500", "Legend", "Earn 2500 score in one run", 2500, "score_milestone", "+700 Score",
     700, 0},
}};

// Null when no quest of the pool has that id.
const QuestDefinition* find_quest(std::string_view id);

}  // namespace kelvaro
