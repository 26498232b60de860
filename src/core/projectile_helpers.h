#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game_types.h"

namespace kelvaro {

struct WeaponConfig;

// A bullet of the shared `bullets` list. It carries no damage: a hit deals the damage of
// the weapon selected at the moment of the hit.
struct Bullet {
    IntRect rect;
    double vx = 0.0;
    double vy = 0.0;
    double spawn_time = 0.0;  // seconds since the epoch
    std::optional<std::string> owner;
};

// The peer-match host's authoritative bullet.
struct HostBullet {
    std::string id;  // "b{epoch ms}-{pellet index}"
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    std::string owner;
    int damage = 0;
};

// The fixed fan: pellet i of n leaves at (i - floor(n/2)) * spread from the aim line.
double pellet_angle(int index, int count, double spread);

// An aimed shot from the player's centre toward `direction`, or straight up without one.
// A direction exactly on the centre creates nothing.
std::vector<Bullet> create_player_bullets(const IntRect& player, std::optional<Point> direction,
                                          int cartridges_per_shot, double bullet_speed,
                                          double weapon_spread,
                                          const std::optional<std::string>& owner,
                                          double spawn_time);

// The host's pellets from an origin toward a target; coinciding points shoot straight up.
std::vector<HostBullet> create_host_bullets(double origin_x, double origin_y, double target_x,
                                            double target_y, const WeaponConfig& weapon_config,
                                            const std::string& owner, int damage, double move_mult,
                                            double now_epoch_seconds);

// One frame of motion: each velocity component truncated toward zero.
void move_bullet(Bullet& bullet);

// Gone from play: more than 40 px outside the window, or older than 5 seconds.
bool bullet_expired(const Bullet& bullet, int width, int height, double now_epoch_seconds);

}  // namespace kelvaro
