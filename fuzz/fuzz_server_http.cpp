// HTTP requests on the server's port (coins, /online, /map-events, /polls and the votes): the
// input is the request target line, a newline, then the body; the first byte picks the method.
#include "fuzz_support.h"
#include "server_fixture.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    (void)fuzz::server_fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    auto& server = fuzz::server_fixture();
    server.restore_accounts();
    const std::string text = server.with_tokens(std::string(fuzz::input_text(data + 1, size - 1)));
    const auto line_end = text.find('\n');
    const std::string target = text.substr(0, line_end);

    server::HttpRequestData request;
    request.method = (data[0] & 1) != 0 ? "POST" : "GET";
    request.peer_address = "127.0.0.1";
    server::split_target(target, request.path, request.query);
    request.body = line_end == std::string::npos ? "" : text.substr(line_end + 1);
    const server::HttpReply reply = server.router.handle(request);
    (void)reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return 0;
}
