/*
 * Makes one request over a fresh connection as a chain of asynchronous steps: connect, handshake,
 * write, read. Each handler starts the next step only on success, so a failure leaves no more work
 * and an empty reply.
 */
#include "net_support/ws_call_from.h"

#include <chrono>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace kelvaro::test {

std::optional<std::string> ws_call_from(const std::string& local_address, std::uint16_t port,
                                        const std::string& request_frame) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    using tcp = asio::ip::tcp;
    asio::io_context ioc;
    websocket::stream<beast::tcp_stream> ws(ioc);
    auto& stream = beast::get_lowest_layer(ws);
    std::optional<std::string> reply;
    beast::flat_buffer buffer;
    beast::error_code bind_error;
    // A socket must be open before it can be bound, and bound before it connects. Port 0 leaves
    // the local port to the system. A failed bind gives null, but an address that does not parse
    // throws.
    stream.socket().open(tcp::v4(), bind_error);
    if (!bind_error) {
        stream.socket().bind({asio::ip::make_address(local_address), 0}, bind_error);
    }
    if (bind_error) {
        return std::nullopt;
    }
    stream.expires_after(std::chrono::seconds(10));
    stream.async_connect({asio::ip::make_address("127.0.0.1"), port}, [&](beast::error_code ec) {
        if (ec) {
            return;
        }
        ws.async_handshake("127.0.0.1", "/ws", [&](beast::error_code ec) {
            if (ec) {
                return;
            }
            ws.text(true);
            ws.async_write(asio::buffer(request_frame), [&](beast::error_code ec, std::size_t) {
                if (ec) {
                    return;
                }
                ws.async_read(buffer, [&](beast::error_code ec, std::size_t) {
                    if (!ec) {
                        reply = beast::buffers_to_string(buffer.data());
                    }
                });
            });
        });
    });
    // Every handler runs inside this call, so capturing the locals and `request_frame` by
    // reference works. It returns early once the chain has ended.
    ioc.run_for(std::chrono::seconds(10));
    return reply;
}

}  // namespace kelvaro::test
