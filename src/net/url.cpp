/*
 * Takes ws, wss, http and https addresses apart, builds query strings and masks addresses for
 * display. parse_url narrows views over the caller's text step by step and copies the parts into
 * its result, giving up with nullopt at the first part it cannot accept. with_query passes keys
 * and values through percent_encode but leaves the path as given. redact_url does its own
 * splitting instead of calling parse_url, so it also handles text that parse_url refuses.
 */
#include "net/url.h"

#include <cctype>
#include <charconv>

#include "platform/text.h"

namespace kelvaro {

namespace {

// Everything but wss and https gets 80, so the scheme must already be lower case and checked, as
// parse_url does before calling.
std::uint16_t default_port(const std::string& scheme) {
    return (scheme == "wss" || scheme == "https") ? 443 : 80;
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view url) {
    const auto sep = url.find("://");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    ParsedUrl out;
    out.scheme = ascii_lowercase(url.substr(0, sep));
    if (out.scheme != "ws" && out.scheme != "wss" && out.scheme != "http" &&
        out.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(sep + 3);
    // Cutting here first keeps an '@' or ':' in the path or query from being read as user info or
    // a port.
    const auto path_start = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path_start);
    if (path_start != std::string_view::npos) {
        std::string_view target = rest.substr(path_start);
        target = target.substr(0, target.find('#'));
        out.target = std::string(target);
        // "#top" leaves an empty target, which becomes "/"; "?a=1" becomes "/?a=1".
        if (out.target.empty() || out.target.front() == '?') {
            out.target.insert(out.target.begin(), '/');
        }
    }
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);  // user info is never sent
    }
    std::string_view port_text;
    // An IPv6 literal contains colons, so its port is looked for only after the bracket:
    // "[::1]:8080" gives host "::1" and port text "8080".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            port_text = after.substr(1);
        }
    } else {
        const auto colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
        }
    }
    if (out.host.empty()) {
        return std::nullopt;
    }
    // Reached for "host" and for "host:" alike.
    if (port_text.empty()) {
        out.port = default_port(out.scheme);
    } else {
        unsigned value = 0;
        const auto [end, ec] =
            std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // from_chars stops at the first non-digit without an error, so the end check is what
        // refuses "80x". The range is checked on the wider type because the cast below would turn
        // 70000 into 4464.
        if (ec != std::errc() || end != port_text.data() + port_text.size() || value == 0 ||
            value > 65535) {
            return std::nullopt;
        }
        out.port = static_cast<std::uint16_t>(value);
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // A negative char would be invalid for isalnum and would index outside HEX; byte 0xE9
        // becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return out;
}

std::string with_query(const std::string& path, const QueryParams& params) {
    std::string out = path;
    // A path that already has a query is extended: "/a?x=1" with y=2 gives "/a?x=1&y=2".
    char sep = path.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [key, value] : params) {
        out.push_back(sep);
        out += percent_encode(key);
        out.push_back('=');
        out += percent_encode(value);
        sep = '&';
    }
    return out;
}

std::string redact_url(std::string_view url) {
    std::string out;
    std::size_t authority = 0;
    if (const auto sep = url.find("://"); sep != std::string_view::npos) {
        authority = sep + 3;
    }
    out.append(url.substr(0, authority));
    std::string_view rest = url.substr(authority);
    // The authority runs to the first "/", "?" or "#"; a target ("/path") has none.
    const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view host = rest.substr(0, authority_end);
    if (const auto at = host.rfind('@'); at != std::string_view::npos) {
        host = host.substr(at + 1);
    }
    out.append(host);
    rest = rest.substr(authority_end);
    rest = rest.substr(0, rest.find('#'));
    const auto question = rest.find('?');
    out.append(rest.substr(0, question));
    if (question == std::string_view::npos) {
        return out;
    }
    out += '?';
    const std::string_view query = rest.substr(question + 1);
    // The "<=" gives a trailing '&' one more pass with an empty pair, so "a=1&" becomes
    // "a=<redacted>&".
    for (std::size_t start = 0; start <= query.size();) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        if (start > 0) {
            out += '&';
        }
        if (const auto equals = pair.find('='); equals != std::string_view::npos) {
            out.append(pair.substr(0, equals)).append("=<redacted>");
        } else if (!pair.empty()) {
            out.append("<redacted>");  // a bare value could be a secret too
        }
        start = end + 1;
    }
    return out;
}

}  // namespace kelvaro
