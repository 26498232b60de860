#include "server/transport/rpc_dispatcher.h"

#include <stdexcept>
#include <utility>

#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

void RpcDispatcher::add(const std::string& type, RpcHandler handler) {
    if (!handlers_.emplace(type, std::move(handler)).second) {
        throw std::logic_error("two handlers for message type " + type);
    }
}

bool RpcDispatcher::has(const std::string& type) const { return handlers_.count(type) != 0; }

Json RpcDispatcher::handle_json(std::string_view frame, const RpcContext& context) const {
    Json request = Json::parse(frame, nullptr, false);
    if (request.is_discarded()) {
        return error_reply("malformed request: not JSON");
    }
    if (!request.is_object()) {
        return error_reply("malformed request: not an object");
    }
    // Copying or printing a hostile, deeply nested document would recurse that deep.
    if (!json_depth_within(request, MAX_REQUEST_DEPTH)) {
        return error_reply("malformed request: nested too deeply");
    }
    Json id = nullptr;
    if (const auto it = request.find("id");
        it != request.end() && (it->is_string() || it->is_number())) {
        id = *it;
    }
    Json reply;
    const auto type = request.find("type");
    if (type == request.end() || !type->is_string()) {
        reply = error_reply("malformed request: type must be text");
    } else if (const auto handler = handlers_.find(type->get<std::string>());
               handler == handlers_.end()) {
        reply = error_reply("unknown type");
    } else {
        const auto payload = request.find("payload");
        if (payload != request.end() && !payload->is_null() && !payload->is_object()) {
            reply = error_reply("malformed request: payload must be an object");
        } else {
            static const Json EMPTY = Json::object();
            try {
                reply = handler->second(
                    context, payload == request.end() || payload->is_null() ? EMPTY : *payload);
            } catch (const PayloadError& error) {
                reply = error_reply(error.what());
            } catch (const std::exception& error) {
                server_log_error("handler for " + handler->first + " failed: " + error.what());
                reply = error_reply("internal error");
            }
        }
    }
    if (!reply.is_object()) {
        reply = error_reply("internal error");
    }
    Json framed = Json::object();
    if (!id.is_null()) {
        framed["id"] = std::move(id);
    }
    for (auto& [key, value] : reply.items()) {
        framed[key] = std::move(value);
    }
    return framed;
}

std::string RpcDispatcher::handle(std::string_view frame, const RpcContext& context) const {
    try {
        return handle_json(frame, context).dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        server_log_error(std::string("reply could not be built: ") + error.what());
        return R"({"status":"error","msg":"internal error"})";
    }
}

}  // namespace kelvaro::server
