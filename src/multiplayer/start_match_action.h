#pragma once

namespace kelvaro {

class Client;

// The leader's Start Match: refuses while the current weapon is out of ammunition; otherwise
// resets the run for a match, opens the peer host when this player created the lobby, and
// sends "start_match" (with the host's address when there is one). The player stays in the
// run whatever the reply; `lobby_message` tells how it went.
void start_match_action(Client& client);

}  // namespace kelvaro
