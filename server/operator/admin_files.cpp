/*
 * Loads operator input files whole, with a size limit, and checks the outer shape of JSON lists.
 * Failures leave as admin failures that name the path, so the handlers get either usable data or
 * an exception.
 */
#include "server/operator/admin_files.h"

#include <fstream>

#include "server/operator/admin_error.h"

namespace kelvaro::server {

std::string read_admin_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw admin_failure("cannot read " + path);
    }
    std::string text;
    // One byte of room past the limit tells a file of exactly ADMIN_FILE_MAX bytes, which is
    // accepted, from a larger one.
    text.resize(ADMIN_FILE_MAX + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > ADMIN_FILE_MAX) {
        throw admin_failure(path + " is larger than " + std::to_string(ADMIN_FILE_MAX) + " bytes");
    }
    return text;
}

Json read_admin_json_list(const std::string& path, const char* wrapper_key) {
    // Parsing without exceptions turns malformed text into a discarded value, which is neither
    // object nor array and so ends in the "JSON list" failure below.
    Json parsed = Json::parse(read_admin_file(path), nullptr, false);
    if (parsed.is_object() && parsed.contains(wrapper_key)) {
        parsed = parsed[wrapper_key];
    }
    if (!parsed.is_array()) {
        throw admin_failure(path + " must hold a JSON list");
    }
    if (!json_depth_within(parsed, 8)) {
        throw admin_failure(path + " is nested too deeply");
    }
    for (const auto& entry : parsed) {
        if (!entry.is_object()) {
            throw admin_failure(path + ": every entry must be an object");
        }
    }
    return parsed;
}

}  // namespace kelvaro::server
