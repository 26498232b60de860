#pragma once

namespace kelvaro {

// The field a server-run match is played on: the game's default window with its bars, whatever
// the size of each member's own window. The server moves every square inside it, and a member's
// game predicts its own square and reads its pointer in it, so both sides agree on where
// everything is.
inline constexpr int SERVER_MATCH_WIDTH = 900;
inline constexpr int SERVER_MATCH_HEIGHT = 700;

}  // namespace kelvaro
