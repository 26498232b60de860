#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_store.h"

namespace kelvaro::fuzz {

// The input as text, byte for byte.
inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input parsed the way the client parses what it receives (no exceptions); nothing when
// it is not JSON.
std::optional<Json> parse_input(const std::uint8_t* data, std::size_t size);

// A folder of its own for this fuzzing process, removed when it exits.
const std::filesystem::path& scratch_dir();

// Sends the client log to the scratch folder and stops it writing records: the parsers log
// every refusal, and millions of inputs would fill the disk and slow the run to a crawl.
void quiet_logs();

}  // namespace kelvaro::fuzz
