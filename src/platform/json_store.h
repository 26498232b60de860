#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

namespace kelvaro {

using Json = nlohmann::ordered_json;

// The document in the file at `path`, whatever its type. A missing file gives `fallback`
// silently; an unreadable or broken one gives `fallback` and logs an error.
Json load_json(const std::filesystem::path& path, const Json& fallback);

// True when no array or object is nested deeper than `max_depth`. Checked without recursion,
// so a hostile document from the network cannot exhaust the stack here; copying or dumping a
// document that passes stays shallow too.
bool json_depth_within(const Json& value, std::size_t max_depth);

// The text save_json writes: `indent` spaces per level, keys in insertion order, every
// character outside ASCII as a \u escape, no newline after the closing bracket.
std::string format_json(const Json& data, int indent = 4);

// Writes the whole document, creating parent folders. The new content goes to a temporary
// file in the same folder that replaces the old file only once it is complete, so a crash
// mid-write never leaves a half-written file. Failures throw std::filesystem::filesystem_error
// or std::runtime_error.
void save_json(const std::filesystem::path& path, const Json& data, int indent = 4);

// The atomic replacement save_json uses, for callers writing other text files.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace kelvaro
