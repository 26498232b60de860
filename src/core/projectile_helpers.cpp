/*
 * Creates a player's bullets, moves them a frame at a time and decides when they are gone.
 * Velocities are in pixels per `move_bullet` call, while age is measured in seconds against the
 * spawn time, so the caller must use the same clock for both times.
 */
#include "core/projectile_helpers.h"

#include <cmath>

namespace kelvaro {

namespace {
constexpr double BULLET_MAX_AGE = 5.0;
constexpr int BULLET_MARGIN = 40;
}  // namespace

std::vector<Bullet> create_player_bullets(const IntRect& player, std::optional<Point> direction,
                                          int cartridges_per_shot, double bullet_speed,
                                          double weapon_spread,
                                          const std::optional<std::string>& owner,
                                          double spawn_time) {
    std::vector<Bullet> bullets;
    const int cx = player.centerx();
    const int cy = player.centery();
    if (!direction) {
        for (int i = 0; i < cartridges_per_shot; ++i) {
            // Unaimed pellets sit side by side, 8 px apart, and ignore the spread: three of them
            // around cx = 100 have left edges 90, 98 and 106.
            const int left = cx + (i - cartridges_per_shot / 2) * 8 - 2;
            bullets.push_back(
                Bullet{IntRect{left, player.y - 10, 4, 10}, 0.0, -bullet_speed, spawn_time, owner});
        }
        return bullets;
    }
    double dx = static_cast<double>(direction->x - cx);
    double dy = static_cast<double>(direction->y - cy);
    const double length = std::hypot(dx, dy);
    // A zero length has no direction, and dividing by it would yield NaN velocities.
    if (length == 0.0) {
        return bullets;
    }
    dx /= length;
    dy /= length;
    for (int i = 0; i < cartridges_per_shot; ++i) {
        const double a = pellet_angle(i, cartridges_per_shot, weapon_spread);
        // Rotating the unit vector keeps its length, so each pellet flies at `bullet_speed`. An
        // offset of (30, 40) becomes (0.6, 0.8), which at speed 10 and angle 0 gives (6, 8).
        const double vx = (dx * std::cos(a) - dy * std::sin(a)) * bullet_speed;
        const double vy = (dx * std::sin(a) + dy * std::cos(a)) * bullet_speed;
        bullets.push_back(Bullet{IntRect{cx - 2, cy - 2, 4, 4}, vx, vy, spawn_time, owner});
    }
    return bullets;
}

void move_bullet(Bullet& bullet) {
    bullet.rect.x += static_cast<int>(std::trunc(bullet.vx));
    bullet.rect.y += static_cast<int>(std::trunc(bullet.vy));
}

bool bullet_expired(const Bullet& bullet, int width, int height, double now_epoch_seconds) {
    const IntRect& r = bullet.rect;
    // The bullet must lie wholly beyond the margin: at height 600 a top of 640 stays and 641 goes.
    const bool outside = r.bottom() < -BULLET_MARGIN || r.top() > height + BULLET_MARGIN ||
                         r.right() < -BULLET_MARGIN || r.left() > width + BULLET_MARGIN;
    return outside || now_epoch_seconds - bullet.spawn_time > BULLET_MAX_AGE;
}

}  // namespace kelvaro
