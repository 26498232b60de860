#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

class Client;

// The two-letter country of `ip` from the configured IP-geolocation service (GET
// "{service}/{ip}/json/", 5 s), as its `country` member says; the decoded reply goes to the
// console after "API Response:". Null without a service, for text that is not an IP address,
// and on any failure ("Failed to resolve country from IP" in the log).
std::optional<std::string> get_country_from_ip(Client& client, const std::string& ip);

struct CountryVerdict {
    bool banned = false;
    std::optional<std::string> country;
};

// Banned when the country, in upper case, is one of `banned_countries`.
CountryVerdict judge_country(const std::optional<std::string>& country,
                             const std::vector<std::string>& banned_countries);
// `judge_country` of `get_country_from_ip` against the configured banned countries.
CountryVerdict is_country_banned(Client& client, const std::string& ip);

}  // namespace kelvaro
