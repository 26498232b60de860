#pragma once

#include <filesystem>
#include <string>

#include "core/client.h"

namespace kelvaro::test {

// Starts `client` as a player's game starts (`launch_client`) in `folder`, windowed, against
// the backend at `backend_host`; headless unless the run asks for a real display (the Xvfb
// run sets x11), without audio. Events left over from start-up are dropped. False when no
// window could be opened.
bool launch_test_game(Client& client, const std::filesystem::path& folder,
                      const std::string& backend_host);

}  // namespace kelvaro::test
