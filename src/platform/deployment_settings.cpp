/*
 * Builds the settings in layers: the values the struct starts with, then a JSON file, then
 * environment variables, with a later layer overriding an earlier one. A value of the wrong kind
 * is logged and leaves the earlier one in place, so loading carries on with the rest. The
 * environment is read through a lookup passed in by the caller. The one-line summary shows the API
 * key and the report webhook only as set or unset.
 */
#include "platform/deployment_settings.h"

#include <cstdlib>
#include <sstream>

#include "platform/client_logging.h"
#include "platform/json_store.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// Cuts at commas, trims spaces and tabs and drops empty entries, so "ann, ,bob" gives ann and bob.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (std::string entry = trim(item, " \t"); !entry.empty()) {
            out.push_back(std::move(entry));
        }
    }
    return out;
}

std::optional<bool> parse_bool(std::string_view value) {
    // Case is ignored, but an empty text or any other word gives nothing, which lets the caller
    // tell a bad value from false.
    const std::string text = ascii_lowercase(value);
    if (text == "1" || text == "true" || text == "yes" || text == "on") {
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> parse_port(const std::string& text) {
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        // stol stops at the first character it cannot use, so the count must match the whole
        // length: "8080x" uses 4 of 5 characters and is refused. Text without a number, or one too
        // large for a long, throws and ends in the same empty result.
        if (used == text.size() && value > 0 && value <= 65535) {
            return static_cast<std::uint16_t>(value);
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Each reader writes its target only when the key holds the right type. An absent or null key
// leaves the target alone silently, a wrong type does so with a warning. The document is only
// referenced and must outlive the reader.
class FileReader {
  public:
    FileReader(const Json& doc, std::string file) : doc_(doc), file_(std::move(file)) {}

    void text(const char* key, std::string& out) const {
        if (const Json* v = find(key)) {
            v->is_string() ? void(out = v->get<std::string>()) : wrong_type(key, "text");
        }
    }
    void flag(const char* key, bool& out) const {
        if (const Json* v = find(key)) {
            v->is_boolean() ? void(out = v->get<bool>()) : wrong_type(key, "true or false");
        }
    }
    void list(const char* key, std::vector<std::string>& out) const {
        const Json* v = find(key);
        if (v == nullptr) {
            return;
        }
        // Items are gathered aside, so one bad item rejects the whole list: ["ann", 5] leaves the
        // target as it was. A value that is not a list yields no items and is refused after the
        // loop.
        std::vector<std::string> items;
        for (const auto& item : v->is_array() ? *v : Json::array()) {
            if (!item.is_string()) {
                return wrong_type(key, "a list of text");
            }
            items.push_back(item.get<std::string>());
        }
        if (!v->is_array()) {
            return wrong_type(key, "a list of text");
        }
        out = std::move(items);
    }
    void port(const char* key, std::uint16_t& out) const {
        if (const Json* v = find(key)) {
            // The range is checked before narrowing, because 65537 cast to 16 bits would become 1.
            // A port written as 8080.0 is a float and is refused.
            if (v->is_number_integer() && v->get<long long>() > 0 && v->get<long long>() <= 65535) {
                out = static_cast<std::uint16_t>(v->get<long long>());
            } else {
                wrong_type(key, "a port number");
            }
        }
    }

  private:
    const Json* find(const char* key) const {
        auto it = doc_.find(key);
        return it == doc_.end() || it->is_null() ? nullptr : &*it;
    }
    void wrong_type(const char* key, const char* expected) const {
        log_warning(std::string("Ignoring '") + key + "' in " + file_ + ": expected " + expected);
    }
    const Json& doc_;
    std::string file_;
};

}  // namespace

std::optional<std::string> process_environment(const char* name) {
    // The value is copied at once, since a later change to the environment can invalidate the
    // pointer. A variable set to nothing gives empty text, not an absent value.
    if (const char* value = std::getenv(name)) {
        return std::string(value);
    }
    return std::nullopt;
}

DeploymentSettings load_deployment_settings(const std::filesystem::path& file,
                                            const EnvironmentLookup& env) {
    DeploymentSettings s;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        const Json doc = load_json(file, Json());
        if (!doc.is_object()) {
            // A null document, which is also the fallback handed to load_json, counts as unset
            // without a warning.
            if (!doc.is_null()) {
                log_warning("Deployment settings in " + file.string() +
                            " are not a JSON object; they count as unset");
            }
        } else {
            const FileReader read(doc, file.string());
            read.text("backend_host", s.backend_host);
            read.text("backend_scheme", s.backend_scheme);
            read.flag("backend_enabled", s.backend_enabled);
            read.text("api_key", s.api_key);
            read.text("report_webhook", s.report_webhook);
            read.text("discord_client_id", s.discord_client_id);
            read.text("geoip_url", s.geoip_url);
            read.list("owners", s.owners);
            read.list("developers", s.developers);
            read.list("moderators", s.moderators);
            read.text("owner_username", s.owner_username);
            read.list("credit_names", s.credit_names);
            read.list("banned_countries", s.banned_countries);
            read.port("admin_api_port", s.admin_api_port);
            read.text("admin_api_host", s.admin_api_host);
            read.list("admin_api_origins", s.admin_api_origins);
        }
    }

    auto text_env = [&](const char* name, std::string& out) {
        // A variable that is present but empty still overrides, replacing the file's value with
        // empty text.
        if (auto v = env(name)) {
            out = *v;
        }
    };
    auto list_env = [&](const char* name, std::vector<std::string>& out) {
        // Replaces the file's list instead of adding to it; a value without entries, such as a
        // lone comma, empties it.
        if (auto v = env(name)) {
            out = split_list(*v);
        }
    };
    text_env("KELVARO_BACKEND_HOST", s.backend_host);
    text_env("KELVARO_BACKEND_SCHEME", s.backend_scheme);
    if (auto v = env("KELVARO_BACKEND_ENABLED")) {
        if (auto flag = parse_bool(*v)) {
            s.backend_enabled = *flag;
        } else {
            log_warning("Ignoring KELVARO_BACKEND_ENABLED: expected true or false");
        }
    }
    text_env("KELVARO_API_KEY", s.api_key);
    text_env("KELVARO_REPORT_WEBHOOK", s.report_webhook);
    text_env("KELVARO_DISCORD_CLIENT_ID", s.discord_client_id);
    text_env("KELVARO_GEOIP_URL", s.geoip_url);
    list_env("KELVARO_OWNERS", s.owners);
    list_env("KELVARO_DEVELOPERS", s.developers);
    list_env("KELVARO_MODERATORS", s.moderators);
    text_env("KELVARO_OWNER_USERNAME", s.owner_username);
    list_env("KELVARO_CREDIT_NAMES", s.credit_names);
    list_env("KELVARO_BANNED_COUNTRIES", s.banned_countries);
    text_env("KELVARO_ADMIN_API_HOST", s.admin_api_host);
    list_env("KELVARO_ADMIN_API_ORIGINS", s.admin_api_origins);
    if (auto v = env("KELVARO_ADMIN_API_PORT")) {
        if (auto port = parse_port(*v)) {
            s.admin_api_port = *port;
        } else {
            log_warning("Ignoring KELVARO_ADMIN_API_PORT: expected a port number");
        }
    }
    return s;
}

std::string describe_deployment_settings(const DeploymentSettings& s) {
    auto set_or_not = [](const std::string& v) { return v.empty() ? "unset" : "set"; };
    std::ostringstream out;
    // With no host, the scheme https and the backend switched off, the line begins "backend (not
    // configured) (https, disabled)".
    out << "backend " << (s.backend_host.empty() ? "(not configured)" : s.backend_host) << " ("
        << s.backend_scheme << (s.backend_enabled ? "" : ", disabled") << ")"
        << ", admin API port " << s.admin_api_port << ", API key " << set_or_not(s.api_key)
        << ", report webhook " << set_or_not(s.report_webhook);
    return out.str();
}

}  // namespace kelvaro
