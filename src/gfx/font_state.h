#pragma once

// Internal to the text code: SDL_ttf and fontconfig stay out of every other header.
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kelvaro::gfx::detail {

struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;
    int weight = 0;
};

struct LibraryState {
    LibraryState();
    ~LibraryState();
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;

    // fontconfig's best face for (family, bold); nullopt-like empty path when none at all.
    const FaceFile& match(const std::string& family, bool bold);
    // An opened face, shared by every font that uses it; nullptr when it cannot be opened.
    TTF_Font* face(const FaceFile& file, int pixel_size, bool synthetic_bold);

    bool ttf_ready = false;
    void* fc_config = nullptr;  // FcConfig*
    std::uint64_t next_font_id = 1;
    std::map<std::pair<std::string, bool>, FaceFile> matches;
    std::map<std::tuple<std::string, int, int, bool>, TTF_Font*> faces;
};

struct FontFace {
    TTF_Font* font = nullptr;
    // Bitmap faces (the colour emoji font has one size) are drawn at their own size and scaled
    // to the primary face's height by this factor.
    double scale = 1.0;
    int ascent = 0;  // after scaling
    // The colour emoji face, which emoji take before any black-and-white face that has them.
    bool colour_emoji = false;
};

inline constexpr const char* COLOUR_EMOJI_FAMILY = "Noto Color Emoji";

struct FontState {
    std::shared_ptr<LibraryState> library;
    std::uint64_t id = 0;
    int pixel_size = 0;
    bool bold = false;
    std::string resolved_family;
    int height = 0;
    int ascent = 0;
    std::vector<FontFace> faces;  // faces[0] is the primary face
};

}  // namespace kelvaro::gfx::detail
