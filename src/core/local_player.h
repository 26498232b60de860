#pragma once

#include "core/run_ports.h"

namespace kelvaro {

class Client;

// What this machine provides a run itself: sound through the audio state, the player sprite's
// colour, the key bindings from the settings and the login flag.
class LocalPlayer final : public LocalPlayerPort {
  public:
    explicit LocalPlayer(Client& client) : client_(client) {}
    void play_sound(const std::string& sound) override;
    void stop_music() override;
    void recolor_player_sprite(const std::string& color) override;
    void rebuild_controls() override;
    bool is_logged_in() const override;

  private:
    Client& client_;
};

// Plugs a `LocalPlayer` into the run's ports unless one is there already (a test's own).
void wire_local_player(Client& client);

}  // namespace kelvaro
