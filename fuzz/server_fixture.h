#pragma once

#include <cstdint>
#include <string>

#include "server/transport/http_router.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::fuzz {

// The server's handlers as BackendServer wires them, over a real SQLite database in the
// scratch folder, without the listening port. Two accounts exist: "fuzzer" (a player) and
// "fuzzstaff" (owner rank), each with an open session.
struct ServerFixture {
    server::RpcDispatcher& dispatcher;
    server::HttpRouter& router;
    std::uint64_t connection_id;  // an open push connection requests arrive on
    // Undoes what the last input may have done to the two accounts (a ban, a closed session),
    // so every input starts from them logged in.
    void restore_accounts();
    // `text` with "@token" / "@stafftoken" replaced by the accounts' session tokens.
    std::string with_tokens(std::string text) const;
};

ServerFixture& server_fixture();

}  // namespace kelvaro::fuzz
