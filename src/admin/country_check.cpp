/*
 * Finds the country of an address through the configured web service and compares it with the
 * banned list. The lookup and the judgement are separate steps, so the judgement works on plain
 * values without a network. A lookup that fails gives no country, and no country counts as not
 * banned.
 */
#include "admin/country_check.h"

#include <arpa/inet.h>

#include <algorithm>

#include "admin/console_lines.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "net/http_client.h"
#include "platform/client_logging.h"
#include "platform/json_store.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

constexpr double GEOIP_TIMEOUT = 5.0;

// Only an address literal goes into the service's path.
bool is_ip_literal(const std::string& text) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms. The bytes are not used;
    // only the result 1, given for a complete valid literal, matters, so host names and text with
    // a slash are refused.
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

std::optional<std::string> get_country_from_ip(Client& client, const std::string& ip) {
    const std::string& service = client.deployment.geoip_url;
    if (service.empty() || !is_ip_literal(ip)) {
        return std::nullopt;
    }
    try {
        HttpRequestOptions options;
        options.timeout_seconds = GEOIP_TIMEOUT;
        options.max_body_bytes = 64 * 1024;
        std::string base = service;
        // The path below starts with a slash, so any slashes ending the configured service are cut
        // to avoid a double one.
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        const HttpResponse response = http_get(base, "/" + ip + "/json/", {}, options);
        // Text that is not JSON throws here and ends as null through the catch below.
        const Json reply = Json::parse(response.body);
        console_line(client,
                     "API Response: " + reply.dump(-1, ' ', false, Json::error_handler_t::replace));
        if (reply.is_object()) {
            const auto country = reply.find("country");
            // Reading a member of another type as a string would throw, so a numeric or null
            // country is passed over and gives null.
            if (country != reply.end() && country->is_string()) {
                return country->get<std::string>();
            }
        }
        return std::nullopt;
    } catch (const std::exception& error) {
        log_exception("Failed to resolve country from IP", error);
        return std::nullopt;
    }
}

CountryVerdict judge_country(const std::optional<std::string>& country,
                             const std::vector<std::string>& banned_countries) {
    // The default verdict: not banned, with no country.
    if (!country) {
        return {};
    }
    // Both sides are raised to upper case, so "de" in the list matches "DE"; the verdict carries
    // the country as it was received.
    const std::string upper = ascii_uppercase(*country);
    const bool banned =
        std::any_of(banned_countries.begin(), banned_countries.end(),
                    [&upper](const std::string& code) { return ascii_uppercase(code) == upper; });
    return CountryVerdict{banned, country};
}

CountryVerdict is_country_banned(Client& client, const std::string& ip) {
    return judge_country(get_country_from_ip(client, ip), client.deployment.banned_countries);
}

}  // namespace kelvaro
