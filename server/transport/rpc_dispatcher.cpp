#include "server/transport/rpc_dispatcher.h"

#include <stdexcept>
#include <utility>

#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

void RpcDispatcher::add(const std::string& type, RpcHandler handler, RpcLane lane) {
    if (!handlers_.emplace(type, Entry{std::move(handler), lane}).second) {
        throw std::logic_error("two handlers for message type " + type);
    }
}

bool RpcDispatcher::has(const std::string& type) const { return handlers_.count(type) != 0; }

PreparedRequest RpcDispatcher::prepare(std::string_view frame) const {
    PreparedRequest prepared;
    Json request = Json::parse(frame, nullptr, false);
    if (request.is_discarded()) {
        prepared.early_reply = error_reply("malformed request: not JSON");
        return prepared;
    }
    if (!request.is_object()) {
        prepared.early_reply = error_reply("malformed request: not an object");
        return prepared;
    }
    if (const auto it = request.find("id");
        it != request.end() && (it->is_string() || it->is_number())) {
        prepared.id = *it;
    }
    // Copying or printing a hostile, deeply nested document would recurse that deep.
    if (!json_depth_within(request, MAX_REQUEST_DEPTH)) {
        prepared.early_reply = error_reply("malformed request: nested too deeply");
        return prepared;
    }
    const auto type = request.find("type");
    if (type == request.end() || !type->is_string()) {
        prepared.early_reply = error_reply("malformed request: type must be text");
        return prepared;
    }
    prepared.type = type->get<std::string>();
    const auto entry = handlers_.find(prepared.type);
    if (entry == handlers_.end()) {
        prepared.early_reply = error_reply("unknown type");
        return prepared;
    }
    const auto payload = request.find("payload");
    if (payload != request.end() && !payload->is_null()) {
        if (!payload->is_object()) {
            prepared.early_reply = error_reply("malformed request: payload must be an object");
            return prepared;
        }
        prepared.payload = std::move(*payload);
    }
    prepared.handler = &entry->second.handler;
    prepared.lane = entry->second.lane;
    return prepared;
}

Json RpcDispatcher::finish_json(PreparedRequest& request, const RpcContext& context) const {
    Json reply = std::move(request.early_reply);
    if (request.handler) {
        try {
            reply = (*request.handler)(context, request.payload);
        } catch (const PayloadError& error) {
            reply = error_reply(error.what());
        } catch (const std::exception& error) {
            server_log_error("handler for " + request.type + " failed: " + error.what());
            reply = error_reply("internal error");
        }
    }
    if (!reply.is_object()) {
        reply = error_reply("internal error");
    }
    Json framed = Json::object();
    if (!request.id.is_null()) {
        framed["id"] = std::move(request.id);
    }
    for (auto& [key, value] : reply.items()) {
        framed[key] = std::move(value);
    }
    return framed;
}

std::string RpcDispatcher::finish(PreparedRequest& request, const RpcContext& context) const {
    try {
        return finish_json(request, context).dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        server_log_error(std::string("reply could not be built: ") + error.what());
        return R"({"status":"error","msg":"internal error"})";
    }
}

Json RpcDispatcher::handle_json(std::string_view frame, const RpcContext& context) const {
    auto prepared = prepare(frame);
    return finish_json(prepared, context);
}

std::string RpcDispatcher::handle(std::string_view frame, const RpcContext& context) const {
    auto prepared = prepare(frame);
    return finish(prepared, context);
}

}  // namespace kelvaro::server
