#include "services/wave_rules.h"

#include <algorithm>

namespace kelvaro {

int enemies_for_wave(int wave) {
    return wave <= 1 ? FIRST_WAVE_ENEMIES : std::min(MAX_ENEMIES_PER_WAVE, 6 + 4 * wave);
}

bool is_boss_wave(std::int64_t wave) {
    return wave > 0 && wave % BOSS_WAVE_EVERY == 0;
}

std::int64_t wave_bonus(std::int64_t wave) {
    if (wave < 2 || is_boss_wave(wave)) {
        return 0;
    }
    return 2 * wave;
}

std::int64_t kill_coins_of_waves(std::int64_t waves) {
    if (waves <= 0) {
        return 0;
    }
    // From wave 10 on every wave has the full 45, so only the first nine need adding up.
    const std::int64_t ramp = std::min<std::int64_t>(waves, 9);
    std::int64_t coins = 0;
    for (std::int64_t w = 1; w <= ramp; ++w) {
        coins += enemies_for_wave(static_cast<int>(w)) * KILL_COINS_ORDINARY;
    }
    coins += (waves - ramp) * MAX_ENEMIES_PER_WAVE * KILL_COINS_ORDINARY;
    coins += (waves / BOSS_WAVE_EVERY) * KILL_COINS_BOSS;
    return coins;
}

}  // namespace kelvaro
