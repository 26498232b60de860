/*
 * Finds the handler for a request by path, then by method, and turns what goes wrong on the way
 * into a JSON error reply. The free functions below split a raw request target into the decoded
 * path and query that such a lookup needs. Routes are stored without a lock, so add them before
 * requests are handled concurrently.
 */
#include "server/transport/http_router.h"

#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

// Adding the same method and path again replaces the earlier handler.
void HttpRouter::add(const std::string& method, const std::string& path, HttpHandler handler) {
    routes_[path][method] = std::move(handler);
}

void HttpRouter::add_prefix(const std::string& method, const std::string& prefix,
                            HttpHandler handler) {
    prefixes_[prefix][method] = std::move(handler);
}

// The path alone selects the method table. If that table lacks the method the answer is 405, even
// if a shorter prefix would have accepted it.
HttpReply HttpRouter::handle(const HttpRequestData& request) const {
    const std::map<std::string, HttpHandler>* methods = nullptr;
    if (const auto route = routes_.find(request.path); route != routes_.end()) {
        methods = &route->second;
    } else {
        // Greater-first order: the first match is the longest prefix.
        for (const auto& [prefix, handlers] : prefixes_) {
            if (request.path.size() > prefix.size() &&
                request.path.compare(0, prefix.size(), prefix) == 0) {
                methods = &handlers;
                break;
            }
        }
    }
    if (!methods) {
        return {404, error_reply("not found")};
    }
    const auto handler = methods->find(request.method);
    if (handler == methods->end()) {
        return {405, error_reply("method not allowed")};
    }
    try {
        return handler->second(request);
    } catch (const PayloadError& error) {
        return {400, error_reply(error.what())};
    } catch (const std::exception& error) {
        server_log_error("HTTP " + request.method + " " + request.path +
                         " failed: " + error.what());
        return {500, error_reply("internal error")};
    }
}

std::string percent_decode(const std::string& text, bool plus_is_space) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Needs two hex digits after the percent sign: "%2F" gives 2 * 16 + 15 = 47, a slash. A
        // broken or cut-off sequence such as "%zz" or "%2" is kept literally.
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void split_target(const std::string& target, std::string& path,
                  std::map<std::string, std::string>& query) {
    const auto question = target.find('?');
    // Split first, decode after: an encoded "%3F" stays part of the path. A plus sign means a
    // space only in the query.
    path = percent_decode(target.substr(0, question), false);
    if (question == std::string::npos) {
        return;
    }
    const std::string rest = target.substr(question + 1);
    std::size_t start = 0;
    // For "a=1&&b" the empty middle piece is skipped and b gets an empty value. Only the first
    // equals sign separates, so "a=b=c" gives a the value "b=c".
    while (start <= rest.size()) {
        auto end = rest.find('&', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string pair = rest.substr(start, end - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            query[percent_decode(pair.substr(0, eq), true)] =
                eq == std::string::npos ? "" : percent_decode(pair.substr(eq + 1), true);
        }
        start = end + 1;
    }
}

}  // namespace kelvaro::server
