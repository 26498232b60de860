/*
 * Shared helpers for the fuzz targets: parsing without exceptions, one temporary folder per
 * process, and silenced logging. quiet_logs places its log directory under scratch_dir, so calling
 * it also creates that folder.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/client_logging.h"

namespace kelvaro::fuzz {

std::optional<Json> parse_input(const std::uint8_t* data, std::size_t size) {
    Json parsed = Json::parse(input_text(data, size), nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

namespace {

void remove_scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir(), ignored);
}

}  // namespace

const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvaro-fuzz-XXXXXX").string();
        // mkdtemp creates the folder and writes its final name over the X characters in place, so
        // pattern is the real path only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::atexit(remove_scratch_dir);
        return std::filesystem::path(pattern);
    }();
    return dir;
}

void quiet_logs() {
    create_client_logger(scratch_dir() / "logs");
    // Reaches registered loggers only, so it has to follow the creation above.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) {
        logger->set_level(spdlog::level::off);
    });
}

}  // namespace kelvaro::fuzz
