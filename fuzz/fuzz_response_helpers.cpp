// RPC replies as the client's reply readers take them: any frame the request channel would
// accept (a JSON object no deeper than MAX_REPLY_DEPTH) through every shape reader and the
// server list and lobby record readers.
#include "backend/lobby_records.h"
#include "backend/response_helpers.h"
#include "backend/ws_rpc_request.h"
#include "fuzz_support.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = fuzz::parse_input(data, size);
    if (!reply || !reply->is_object() || !json_depth_within(*reply, MAX_REPLY_DEPTH)) {
        return -1;  // the request channel skips such frames
    }
    (void)reply_id_text(*reply);
    (void)extract_leaderboard(*reply);
    (void)read_server_listings(extract_servers(*reply));
    const Json lobby = extract_lobby(*reply);
    (void)lobby_members(lobby);
    (void)lobby_members(*reply);
    (void)read_lobby_record(lobby);
    (void)read_lobby_record(*reply);
    return 0;
}
