/*
 * Checks the rules for ammo, reloads, cooldowns and bullet geometry with exact numbers. The weapon
 * tests keep state, banner, bullets and a hand-advanced clock together, so a shot's effects carry
 * over into the next one and time limits can be tested right at their edge. An empty magazine
 * makes a shot start a reload, but the caller has to poll for its end and finish it before rounds
 * move from reserve to magazine. The projectile tests call the bullet builders directly and check
 * angles, speeds and start positions.
 */
#include "core/weapons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/announcement_banner.h"

namespace kelvaro {
namespace {

constexpr IntRect PLAYER{100, 200, 32, 32};  // centre (116, 216)

// State for one player across several shots. Bullets are never cleared between calls to fire, so
// their count covers every shot so far, and tests move now forward themselves to let cooldowns and
// reloads run.
struct Rig {
    WeaponState weapons;
    AnnouncementBanner banner;
    std::vector<Bullet> bullets;
    std::int64_t now = 50'000;
    // The default aim is level with the player's centre (y 216) and to its right, so an ordinary
    // shot has a clear direction.
    ShotOutcome fire(std::optional<Point> at = Point{400, 216}) {
        return shoot(weapons, banner, PLAYER, at, ShotContext{now, 1000.0, std::nullopt}, bullets);
    }
};

TEST(Weapons, FirstReservesAndFullMagazines) {
    WeaponState w;
    init_ammo(w);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"Pistol", 24}, {"Rifle", 40}, {"SMG", 90}, {"Shotgun", 16}, {"Laser", 13986}};
    for (const auto& [name, reserve] : expected) {
        EXPECT_EQ(w.ammo_reserve[name], reserve) << name;
        EXPECT_EQ(w.ammo_in_mag[name], find_weapon(name)->mag_size) << name;
    }
    w.ammo_reserve["Rifle"] = 7;
    w.ammo_in_mag["Rifle"] = 0;
    // The second call refills the Rifle magazine from 0 to 20 without taking those rounds from the
    // reserve of 7.
    init_ammo(w);
    EXPECT_EQ(w.ammo_reserve["Rifle"], 7);  // existing reserves untouched
    EXPECT_EQ(w.ammo_in_mag["Rifle"], 20);
    EXPECT_EQ(ammo_pack_size("Rifle"), 120);
    EXPECT_EQ(ammo_pack_size("Laser"), 12);
}

TEST(Weapons, SetWeaponCopiesValuesAndIgnoresUnknownNames) {
    WeaponState w;
    set_weapon(w, "Shotgun");
    EXPECT_EQ(w.current_weapon, "Shotgun");
    EXPECT_EQ(w.shoot_cooldown, 480);
    EXPECT_EQ(w.current_bullet_damage, 11);
    EXPECT_EQ(w.cartridges_per_shot, 5);
    EXPECT_DOUBLE_EQ(w.weapon_spread, 0.26);
    EXPECT_DOUBLE_EQ(w.bullet_speed, 12.0);
    // An unknown name must leave the current weapon selected.
    set_weapon(w, "Bazooka");
    EXPECT_EQ(w.current_weapon, "Shotgun");
}

// Pistol rounds before a reload attempt, whether it should start, and the rounds and banner text
// expected afterwards. A reload moves the smaller of the free space and the reserve: 0 + 30 gives
// 12 and 18, while 5 + 3 gives only 8 and 0.
struct ReloadCase {
    std::int64_t mag;
    std::int64_t reserve;
    bool starts;
    std::int64_t mag_after;
    std::int64_t reserve_after;
    const char* banner;
};

TEST(Weapons, ReloadCases) {
    const ReloadCase cases[] = {
        {0, 30, true, 12, 18, ""},
        {5, 3, true, 8, 0, ""},
        {12, 30, false, 12, 30, ""},  // full magazine: nothing, no banner
        {4, 0, false, 4, 0, "No Pistol ammo! Buy more in the Shop."},
    };
    for (const auto& c : cases) {
        Rig rig;
        init_ammo(rig.weapons);
        rig.weapons.ammo_in_mag["Pistol"] = c.mag;
        rig.weapons.ammo_reserve["Pistol"] = c.reserve;
        _start_reload(rig.weapons, rig.banner, rig.now);
        EXPECT_EQ(rig.weapons.is_reloading, c.starts) << c.mag << "+" << c.reserve;
        EXPECT_EQ(rig.banner.message(), c.banner);
        if (c.starts) {
            // The Pistol reload takes 1400, and the limit is inclusive: not yet due at 1399, due
            // at exactly 1400.
            EXPECT_FALSE(reload_due(rig.weapons, rig.now + 1399));
            EXPECT_TRUE(reload_due(rig.weapons, rig.now + 1400));
            _finish_reload(rig.weapons);
        }
        EXPECT_FALSE(rig.weapons.is_reloading);
        EXPECT_EQ(rig.weapons.ammo_in_mag["Pistol"], c.mag_after);
        EXPECT_EQ(rig.weapons.ammo_reserve["Pistol"], c.reserve_after);
    }
}

TEST(Weapons, EmptyMagazineReloadsThenFires) {
    Rig rig;
    init_ammo(rig.weapons);
    rig.weapons.ammo_in_mag["Pistol"] = 0;
    rig.weapons.ammo_reserve["Pistol"] = 30;
    EXPECT_EQ(rig.fire(), ShotOutcome::EmptyMagazine);
    EXPECT_TRUE(rig.weapons.is_reloading);
    // Halfway through the reload. Firing again must not move the start time, or holding the
    // trigger would keep postponing the end.
    rig.now += 700;
    EXPECT_EQ(rig.fire(), ShotOutcome::EmptyMagazine);
    EXPECT_TRUE(rig.bullets.empty());
    EXPECT_EQ(rig.weapons.reload_start_time, 50'000);  // not restarted
    rig.now += 700;
    ASSERT_TRUE(reload_due(rig.weapons, rig.now));
    _finish_reload(rig.weapons);
    EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
    EXPECT_EQ(rig.bullets.size(), 1u);
    // The reload took 12 of the 30 reserve rounds, leaving 18, and this shot used one of the 12.
    EXPECT_EQ(rig.weapons.ammo_in_mag["Pistol"], 11);
    EXPECT_EQ(rig.weapons.ammo_reserve["Pistol"], 18);
}

TEST(Weapons, HoldingFireWithNothingLeftKeepsTheBannerUp) {
    Rig rig;
    init_ammo(rig.weapons);
    rig.weapons.ammo_in_mag["Pistol"] = 0;
    rig.weapons.ammo_reserve["Pistol"] = 0;
    rig.fire();
    // The tick separates the two shots, so a timer at 90 afterwards shows that the second shot set
    // it again.
    rig.banner.tick();
    rig.fire();
    EXPECT_EQ(rig.banner.timer(), 90);
}

TEST(Weapons, SwitchingCancelsReloadForGood) {
    Rig rig;
    init_ammo(rig.weapons);
    rig.weapons.ammo_in_mag["Pistol"] = 2;
    _start_reload(rig.weapons, rig.banner, rig.now);
    ASSERT_TRUE(rig.weapons.is_reloading);
    set_weapon(rig.weapons, "Rifle");
    EXPECT_FALSE(rig.weapons.is_reloading);
    EXPECT_FALSE(rig.weapons.reload_weapon.has_value());
    // Returning to the Pistol must not resume the cancelled reload, so the magazine still holds 2.
    set_weapon(rig.weapons, "Pistol");
    EXPECT_FALSE(rig.weapons.is_reloading);
    EXPECT_EQ(rig.weapons.ammo_in_mag["Pistol"], 2);
    // Even re-selecting the same weapon cancels.
    _start_reload(rig.weapons, rig.banner, rig.now);
    set_weapon(rig.weapons, "Pistol");
    EXPECT_FALSE(rig.weapons.is_reloading);
}

TEST(Weapons, CooldownGatesShots) {
    Rig rig;
    init_ammo(rig.weapons);
    rig.weapons.last_shot_time = rig.now;
    EXPECT_EQ(rig.fire(), ShotOutcome::CoolingDown);
    // The Pistol cooldown is 220: 219 after the last shot is still too early, and one more makes
    // it exactly enough.
    rig.now += 219;
    EXPECT_EQ(rig.fire(), ShotOutcome::CoolingDown);
    rig.now += 1;
    EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
    EXPECT_EQ(rig.weapons.last_shot_time, rig.now);
}

TEST(Weapons, LaserNeverReloadsAndFiresEveryFrame) {
    Rig rig;
    init_ammo(rig.weapons);
    set_weapon(rig.weapons, "Laser");
    // With magazine and reserve both empty, any other weapon's shot would be refused; the Laser
    // must fire and leave its count at 0, not below.
    rig.weapons.ammo_in_mag["Laser"] = 0;
    rig.weapons.ammo_reserve["Laser"] = 0;
    for (int frame = 0; frame < 10; ++frame) {
        rig.now += 16;
        EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
    }
    EXPECT_EQ(rig.bullets.size(), 10u);
    EXPECT_FALSE(rig.weapons.is_reloading);
    EXPECT_EQ(rig.weapons.ammo_in_mag["Laser"], 0);
    EXPECT_EQ(rig.weapons.current_bullet_damage, 9999);
    // Fires during a reload that was somehow started too.
    rig.weapons.is_reloading = true;
    rig.now += 16;
    EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
}

TEST(Weapons, AimAtCentreUsesRoundsButMakesNoBullet) {
    Rig rig;
    init_ammo(rig.weapons);
    // Aiming at the player's own centre gives no direction, so no bullet appears, yet the shot
    // still costs a round and starts the cooldown.
    EXPECT_EQ(rig.fire(Point{PLAYER.centerx(), PLAYER.centery()}), ShotOutcome::Fired);
    EXPECT_TRUE(rig.bullets.empty());
    EXPECT_EQ(rig.weapons.ammo_in_mag["Pistol"], 11);
    EXPECT_EQ(rig.weapons.last_shot_time, rig.now);
}

TEST(Weapons, ShotgunFiresFullVolleyWithThreeLeft) {
    Rig rig;
    init_ammo(rig.weapons);
    set_weapon(rig.weapons, "Shotgun");
    EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
    EXPECT_EQ(rig.weapons.ammo_in_mag["Shotgun"], 3);
    rig.now += 480;
    // The first volley took 5 of 8 rounds. The second has only 3 but still fires all 5 pellets,
    // and the magazine stops at 0 instead of going to -2.
    EXPECT_EQ(rig.fire(), ShotOutcome::Fired);
    EXPECT_EQ(rig.bullets.size(), 10u);
    EXPECT_EQ(rig.weapons.ammo_in_mag["Shotgun"], 0);
}

TEST(Projectiles, ShotgunFanAngles) {
    const auto bullets =
        create_player_bullets(PLAYER, Point{416, 216}, 5, 12.0, 0.26, std::nullopt, 5.0);
    ASSERT_EQ(bullets.size(), 5u);
    // The aim is straight right, so the base angle is 0 and pellet i is turned by (i - 2) * 0.26,
    // which puts the middle one on the aim line.
    const double expected[] = {-0.52, -0.26, 0.0, 0.26, 0.52};
    for (std::size_t i = 0; i < 5; ++i) {
        const double angle = std::atan2(bullets[i].vy, bullets[i].vx);
        EXPECT_NEAR(angle, expected[i], 1e-9) << i;
        EXPECT_NEAR(std::hypot(bullets[i].vx, bullets[i].vy), 12.0, 1e-9);
        // Each pellet starts as a 4 by 4 square centred on the player: 116 - 2 = 114 and 216 - 2 =
        // 214.
        EXPECT_EQ(bullets[i].rect, (IntRect{114, 214, 4, 4}));
        EXPECT_EQ(bullets[i].spawn_time, 5.0);
    }
}

TEST(Projectiles, SinglePelletIgnoresSpreadAndStraightUpWithoutAim) {
    // The target is directly above the centre. Screen y grows downwards, so up is a negative vy.
    const auto aimed =
        create_player_bullets(PLAYER, Point{116, 16}, 1, 10.0, 0.1, std::string("amy"), 1.0);
    ASSERT_EQ(aimed.size(), 1u);
    EXPECT_NEAR(aimed[0].vx, 0.0, 1e-12);
    EXPECT_NEAR(aimed[0].vy, -10.0, 1e-12);
    EXPECT_EQ(aimed[0].owner, "amy");

    const auto up = create_player_bullets(PLAYER, std::nullopt, 3, 10.0, 0.1, std::nullopt, 1.0);
    ASSERT_EQ(up.size(), 3u);
    // Left edges at centre + (i - 1) * 8 - 2, top 10 above the player.
    EXPECT_EQ(up[0].rect, (IntRect{106, 190, 4, 10}));
    EXPECT_EQ(up[1].rect, (IntRect{114, 190, 4, 10}));
    EXPECT_EQ(up[2].rect, (IntRect{122, 190, 4, 10}));
    EXPECT_EQ(up[2].vy, -10.0);
}

TEST(Projectiles, HostBullets) {
    const WeaponConfig& shotgun = *find_weapon("Shotgun");
    const auto pellets =
        create_host_bullets(10, 20, 110, 20, shotgun, "bob", 17, 0.5, 1'700'000'000.1234);
    ASSERT_EQ(pellets.size(), 5u);
    // The id holds the time in whole milliseconds, 1700000000.1234 s giving 1700000000123, and
    // then the pellet's index, which keeps ids within one volley distinct.
    EXPECT_EQ(pellets[0].id, "b1700000000123-0");
    EXPECT_EQ(pellets[4].id, "b1700000000123-4");
    EXPECT_NEAR(std::atan2(pellets[0].vy, pellets[0].vx), -0.52, 1e-9);
    // The speed factor 0.5 halves the Shotgun's 12.0.
    EXPECT_NEAR(std::hypot(pellets[2].vx, pellets[2].vy), 6.0, 1e-9);
    EXPECT_EQ(pellets[3].owner, "bob");
    EXPECT_EQ(pellets[3].damage, 17);
    EXPECT_EQ(pellets[3].x, 10);

    // Target and origin coincide, so there is no direction. Unlike a local shot at the centre,
    // this still makes every pellet, all going straight up from the same x with no fan.
    const auto up = create_host_bullets(5, 5, 5, 5, shotgun, "bob", 11, 1.0, 1.0);
    ASSERT_EQ(up.size(), 5u);
    for (const auto& p : up) {
        EXPECT_EQ(p.vx, 0.0);
        EXPECT_EQ(p.vy, -12.0);
        EXPECT_EQ(p.x, 5.0);
    }
}

}  // namespace
}  // namespace kelvaro
