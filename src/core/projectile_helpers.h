#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game_types.h"
#include "match/host_bullets.h"  // HostBullet, pellet_angle, create_host_bullets

namespace kelvaro {

// A bullet of the shared `bullets` list. It carries no damage: a hit deals the damage of
// the weapon selected at the moment of the hit.
struct Bullet {
    Bullet() = default;
    Bullet(IntRect rect, double vx, double vy, double spawn_time, std::optional<std::string> owner,
           std::optional<std::string> server_id = std::nullopt)
        : rect(rect),
          vx(vx),
          vy(vy),
          spawn_time(spawn_time),
          owner(std::move(owner)),
          server_id(std::move(server_id)) {}

    IntRect rect;
    double vx = 0.0;
    double vy = 0.0;
    double spawn_time = 0.0;  // seconds since the epoch
    std::optional<std::string> owner;
    // In a peer match, the id of the host's bullet this one shows; none for a shot of this
    // client that the host has not confirmed yet.
    std::optional<std::string> server_id;
};

// An aimed shot from the player's centre toward `direction`, or straight up without one.
// A direction exactly on the centre creates nothing.
std::vector<Bullet> create_player_bullets(const IntRect& player, std::optional<Point> direction,
                                          int cartridges_per_shot, double bullet_speed,
                                          double weapon_spread,
                                          const std::optional<std::string>& owner,
                                          double spawn_time);

// One frame of motion: each velocity component truncated toward zero.
void move_bullet(Bullet& bullet);

// Gone from play: more than 40 px outside the window, or older than 5 seconds.
bool bullet_expired(const Bullet& bullet, int width, int height, double now_epoch_seconds);

}  // namespace kelvaro
