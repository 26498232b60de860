/*
 * Turns one shot into its pellets by normalising the aim vector, rotating it by each pellet's
 * angle and scaling it to the bullet speed; all pellets start at the same origin and carry the
 * undivided damage.
 */
#include "match/host_bullets.h"

#include <cmath>

namespace kelvaro {

double pellet_angle(int index, int count, double spread) {
    // The integer halving comes first: with 3 pellets the factors are -1, 0, 1, and with 4 they
    // are -2, -1, 0, 1.
    return static_cast<double>(index - count / 2) * spread;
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
        // Without an aim direction the division by length would give NaN, so here the pellets fly
        // up unfanned.
        if (length == 0.0) {
            bullet.vx = 0.0;
            bullet.vy = -speed;
        } else {
            const double ux = dx / length;
            const double uy = dy / length;
            const double a = pellet_angle(i, count, weapon_config.spread);
            // A rotation by a radians: aim (1, 0) becomes (cos a, sin a), and the speed is
            // unchanged.
            bullet.vx = (ux * std::cos(a) - uy * std::sin(a)) * speed;
            bullet.vy = (ux * std::sin(a) + uy * std::cos(a)) * speed;
        }
        bullets.push_back(std::move(bullet));
    }
    return bullets;
}

}  // namespace kelvaro
