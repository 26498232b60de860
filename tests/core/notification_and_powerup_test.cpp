/*
 * Checks short-lived player feedback and power-ups: notification expiry, the banner countdown,
 * pickup effects on the local player and on a host's player JSON, and the spawning and falling of
 * pickups. Time comes in as arguments or ticks, so no test waits on a real clock. The tests share
 * no state.
 */
#include <gtest/gtest.h>

#include "core/announcement_banner.h"
#include "core/gameplay_helpers.h"
#include "core/notification_helpers.h"

namespace kelvaro {
namespace {

// Stamps run from 100 to 105, so n0 is just 5 s old at the end and it is the cap of five, not age,
// that drops it. The empty colour argument comes out as white.
TEST(Notifications, QueueKeepsFiveNewest) {
    NotificationList queue;
    for (int i = 0; i < 6; ++i) {
        queue = add_notification_entry(std::move(queue), "n" + std::to_string(i), {}, 100.0 + i);
    }
    ASSERT_EQ(queue.size(), 5u);
    EXPECT_EQ(queue.front().text, "n1");
    EXPECT_EQ(queue.back().text, "n5");
    EXPECT_EQ(queue.back().color, (Rgb{255, 255, 255}));
}

TEST(Notifications, PruneSplitsLiveAndExpired) {
    NotificationList queue{
        {"old", 100.0, {}}, {"edge", 105.0, {}}, {"untimed", std::nullopt, {}}, {"new", 109.0, {}}};
    auto [live, expired] = prune_notifications(queue, 110.0);
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].text, "edge");  // exactly 5 s old still shows
    EXPECT_EQ(live[1].text, "untimed");
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].text, "old");

    // At 105.5, "a" is 5.5 s old and leaves, while "b" at 1.5 s stays.
    NotificationQueue shared;
    shared.add("a", {1, 2, 3}, 100.0);
    shared.add("b", {}, 104.0);
    EXPECT_EQ(shared.prune(105.5).size(), 1u);
    EXPECT_EQ(shared.snapshot().size(), 1u);
}

// The second tick brings the count from 1 to 0 and clears the message with it; a further tick
// leaves it at 0 rather than going negative.
TEST(Banner, CountsDownAndClears) {
    AnnouncementBanner banner;
    banner.show("Hello", 2);
    banner.tick();
    EXPECT_EQ(banner.message(), "Hello");
    banner.tick();
    EXPECT_EQ(banner.message(), "");
    EXPECT_EQ(banner.timer(), 0);
    banner.tick();
    EXPECT_EQ(banner.timer(), 0);
}

// Healing is capped, as 90 + 30 stops at 100, though the message still says +30. A shield sets the
// timer to 300 instead of adding to 110. An unknown type changes nothing and gives no message.
TEST(PowerUps, LocalEffects) {
    struct Case {
        const char* type;
        int health;
        int invulnerable;
        int health_after;
        int invulnerable_after;
        std::optional<std::string> message;
    } cases[] = {
        {"health", 90, 0, 100, 0, "+30 HP!"},
        {"health", 50, 7, 80, 7, "+30 HP!"},
        {"shield", 60, 110, 60, 300, "Shield Active!"},
        {"rapid_fire", 60, 5, 60, 5, "Rapid Fire!"},
        {"damage_boost", 60, 5, 60, 5, "Damage Boost!"},
        {"teleport", 60, 5, 60, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = apply_local_powerup(c.type, c.health, 100, c.invulnerable);
        EXPECT_EQ(result.health, c.health_after) << c.type;
        EXPECT_EQ(result.invulnerable, c.invulnerable_after) << c.type;
        EXPECT_EQ(result.message, c.message) << c.type;
    }
}

// Effects are written straight into the player JSON; the notice is returned separately, and an
// unknown type gives none.
TEST(PowerUps, HostEffects) {
    Json player = Json::object();
    auto notice = apply_host_powerup(player, "health", "amy");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "amy healed!");
    EXPECT_EQ(player["health"], 100);  // defaults 100 + 30 capped at 100
    player["health"] = 40;
    player["max_health"] = 150;
    apply_host_powerup(player, "health", "amy");
    EXPECT_EQ(player["health"], 70);
    EXPECT_EQ(apply_host_powerup(player, "shield", "amy")->color, (Rgb{100, 100, 255}));
    EXPECT_EQ(player["invulnerable"], 300);
    EXPECT_EQ(apply_host_powerup(player, "damage_boost", "amy")->text, "amy got Damage Boost!");
    EXPECT_EQ(player["damage_boost_timer"], 600);
    EXPECT_EQ(apply_host_powerup(player, "rapid_fire", "amy")->text, "amy got Rapid Fire!");
    EXPECT_EQ(player["rapid_fire_timer"], 600);
    EXPECT_FALSE(apply_host_powerup(player, "teleport", "amy").has_value());
}

// A spawn needs more than 900 ms since the timer: 1900 - 1000 is exactly 900 and fails, while 1901
// passes and becomes the new timer value.
TEST(PowerUps, SpawnAndFall) {
    PowerUpState state{1000, 1000};
    std::vector<PowerUp> power_ups;
    RandomEngine rng(7);
    EXPECT_FALSE(spawn_power_up(state, power_ups, 1900, 900, 700, rng));
    EXPECT_TRUE(spawn_power_up(state, power_ups, 1901, 900, 700, rng));
    EXPECT_EQ(state.power_up_spawn_timer, 1901);
    ASSERT_EQ(power_ups.size(), 1u);
    EXPECT_EQ(power_ups[0].rect.w, 16);
    EXPECT_GE(power_ups[0].rect.y, 20);
    EXPECT_LE(power_ups[0].rect.y, 600);
    EXPECT_EQ(power_up_color("shield"), (Rgb{0, 100, 255}));

    // One drop moves a pickup 2 px: 614 lands on 616 and stays, 615 goes past it and is removed.
    power_ups = {PowerUp{"health", IntRect{50, 614, 16, 16}, 0},
                 PowerUp{"health", IntRect{50, 615, 16, 16}, 0}};
    drop_power_ups(power_ups, 700);
    ASSERT_EQ(power_ups.size(), 1u);
    EXPECT_EQ(power_ups[0].rect.y, 616);
}

}  // namespace
}  // namespace kelvaro
