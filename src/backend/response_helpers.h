#pragma once

#include "platform/json_store.h"

namespace kelvaro {

// Tolerant readers for the several shapes backend replies come in. Anything that is not the
// expected type counts as absent.

// "ok": `leaderboard` when present, else `data` when present (either as [] unless a list),
// else []; otherwise [].
Json extract_leaderboard(const Json& reply);
// "ok": `data.servers`, else top-level `servers`, else []; otherwise [].
Json extract_servers(const Json& reply);
// "ok": `data` ({} when missing); otherwise null.
Json extract_lobby(const Json& reply);
// A lobby's `members`, else `players`, else the same of a nested `lobby`; [] when none.
Json lobby_members(const Json& lobby);

}  // namespace kelvaro
