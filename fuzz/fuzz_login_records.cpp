// "player_verify" / "player_create" replies and the account record a login takes its values
// from, read by both login completions of a client without a window or a reachable backend.
#include "backend/login.h"
#include "backend/ws_rpc_request.h"
#include "core/client.h"
#include "fuzz_support.h"
#include "online/login_service.h"

using namespace kelvaro;

namespace {

Client& fuzz_client() {
    static ManualClock clock{1000, 1'800'000'000.0};
    static Client client{clock, RandomEngine(1)};
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    fuzz_client().online.working_dir = fuzz::scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = fuzz::parse_input(data, size);
    if (!reply || !reply->is_object() || !json_depth_within(*reply, MAX_REPLY_DEPTH)) {
        return -1;
    }
    const LoginReply verify = interpret_verify_reply(reply, 1'800'000'000.0);
    (void)interpret_create_reply(reply);
    for (const auto& [key, value] : reply->items()) {
        (void)format_ban_expiry(value, 1'800'000'000.0);
        (void)text_field(*reply, key.c_str());
    }

    Client& client = fuzz_client();
    client.online.login.login_username = " fuzz ";
    client.online.current_player_data.set(verify.player);
    complete_login_by_enter(client);
    client.online.current_player_data.set(*reply);
    complete_login_by_button(client);
    (void)player_auth_payload(client, *reply);
    return 0;
}
