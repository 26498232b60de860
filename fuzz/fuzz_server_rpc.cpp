// Whole request envelopes as the /ws endpoint hands them to the dispatcher, for every message
// type, against the real handlers and storage. Seeds write "@token" / "@stafftoken" where a
// session token goes, so authenticated paths are reached too.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "server_fixture.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    (void)fuzz::server_fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& server = fuzz::server_fixture();
    server.restore_accounts();
    const std::string frame = server.with_tokens(std::string(fuzz::input_text(data, size)));
    const server::RpcContext context{server.connection_id, "127.0.0.1"};
    const Json reply = server.dispatcher.handle_json(frame, context);
    if (!reply.is_object() || !reply.contains("status")) {
        __builtin_trap();  // every request gets an object with a status back
    }
    // KELVARO_FUZZ_ECHO=1 shows each reply, to check what a seed reaches.
    static const bool echo = std::getenv("KELVARO_FUZZ_ECHO") != nullptr;
    if (echo) {
        std::fprintf(stderr, "%s\n",
                     reply.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    }
    (void)server.dispatcher.handle(frame, context);
    return 0;
}
