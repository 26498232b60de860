#pragma once

#include <string>
#include <vector>

#include "match/weapon_table.h"

namespace kelvaro {

// The peer-match host's authoritative bullet: top-left of its 4 x 8 rectangle, pixels per tick.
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

// The host's pellets from an origin toward a target; coinciding points shoot straight up.
std::vector<HostBullet> create_host_bullets(double origin_x, double origin_y, double target_x,
                                            double target_y, const WeaponConfig& weapon_config,
                                            const std::string& owner, int damage, double move_mult,
                                            double now_epoch_seconds);

}  // namespace kelvaro
