#include "core/projectile_helpers.h"

#include <cmath>

#include "core/weapons.h"

namespace kelvaro {

namespace {
constexpr double BULLET_MAX_AGE = 5.0;
constexpr int BULLET_MARGIN = 40;
}  // namespace

double pellet_angle(int index, int count, double spread) {
    return static_cast<double>(index - count / 2) * spread;
}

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
            const int left = cx + (i - cartridges_per_shot / 2) * 8 - 2;
            bullets.push_back(
                Bullet{IntRect{left, player.y - 10, 4, 10}, 0.0, -bullet_speed, spawn_time, owner});
        }
        return bullets;
    }
    double dx = static_cast<double>(direction->x - cx);
    double dy = static_cast<double>(direction->y - cy);
    const double length = std::hypot(dx, dy);
    if (length == 0.0) {
        return bullets;
    }
    dx /= length;
    dy /= length;
    for (int i = 0; i < cartridges_per_shot; ++i) {
        const double a = pellet_angle(i, cartridges_per_shot, weapon_spread);
        const double vx = (dx * std::cos(a) - dy * std::sin(a)) * bullet_speed;
        const double vy = (dx * std::sin(a) + dy * std::cos(a)) * bullet_speed;
        bullets.push_back(Bullet{IntRect{cx - 2, cy - 2, 4, 4}, vx, vy, spawn_time, owner});
    }
    return bullets;
}

std::vector<HostBullet> create_host_bullets(double origin_x, double origin_y, double target_x,
                                            double target_y, const WeaponConfig& weapon_config,
                                            const std::string& owner, int damage, double move_mult,
                                            double now_epoch_seconds) {
    std::vector<HostBullet> bullets;
    const double speed = weapon_config.bullet_speed * move_mult;
    const int count = weapon_config.cartridges_per_shot;
    const auto created_ms = static_cast<long long>(std::floor(now_epoch_seconds * 1000.0));
    double dx = target_x - origin_x;
    double dy = target_y - origin_y;
    const double length = std::hypot(dx, dy);
    for (int i = 0; i < count; ++i) {
        HostBullet bullet;
        bullet.id = "b" + std::to_string(created_ms) + "-" + std::to_string(i);
        bullet.x = origin_x;
        bullet.y = origin_y;
        bullet.owner = owner;
        bullet.damage = damage;
        if (length == 0.0) {
            bullet.vx = 0.0;
            bullet.vy = -speed;
        } else {
            const double ux = dx / length;
            const double uy = dy / length;
            const double a = pellet_angle(i, count, weapon_config.spread);
            bullet.vx = (ux * std::cos(a) - uy * std::sin(a)) * speed;
            bullet.vy = (ux * std::sin(a) + uy * std::cos(a)) * speed;
        }
        bullets.push_back(std::move(bullet));
    }
    return bullets;
}

void move_bullet(Bullet& bullet) {
    bullet.rect.x += static_cast<int>(std::trunc(bullet.vx));
    bullet.rect.y += static_cast<int>(std::trunc(bullet.vy));
}

bool bullet_expired(const Bullet& bullet, int width, int height, double now_epoch_seconds) {
    const IntRect& r = bullet.rect;
    const bool outside = r.bottom() < -BULLET_MARGIN || r.top() > height + BULLET_MARGIN ||
                         r.right() < -BULLET_MARGIN || r.left() > width + BULLET_MARGIN;
    return outside || now_epoch_seconds - bullet.spawn_time > BULLET_MAX_AGE;
}

}  // namespace kelvaro
