/*
 * Resolves family names to font files through fontconfig, opens them with SDL_ttf and assembles
 * each Font with its fallback chain. LibraryState holds two caches: match keeps the answer for a
 * family and boldness, face keeps the opened handle for a file, index, size and synthetic
 * boldness. FontLibrary::open runs the requested family and then the fallbacks through both. Every
 * font shares ownership of the LibraryState, so handles are closed once the library and its last
 * font are gone.
 */
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "gfx/font.h"
#include "gfx/font_state.h"
#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro::gfx {

namespace detail {

namespace {

// Faces tried, in order, for characters the requested family lacks: symbols, colour emoji,
// Han, kana and Hangul (WenQuanYi Micro Hei, after the emoji so that pictographs it also has
// keep their colours), and the last symbols in black and white.
constexpr const char* FALLBACK_FAMILIES[] = {"DejaVu Sans", COLOUR_EMOJI_FAMILY,
                                             "WenQuanYi Micro Hei", "Symbola"};

}  // namespace

// Neither failure is fatal. Without SDL_ttf, face returns nullptr, and without a configuration,
// match returns an empty path; in both cases fonts are still created, but with no faces.
LibraryState::LibraryState() {
    ttf_ready = TTF_Init() == 0;
    if (!ttf_ready) {
        log_warning(std::string("Font engine unavailable: ") + TTF_GetError());
    }
    fc_config = FcInitLoadConfigAndFonts();
    if (fc_config == nullptr) {
        log_warning("fontconfig could not load its configuration; text will not be drawn");
    }
}

// Faces must be closed before TTF_Quit shuts down the engine they belong to. Null entries are
// failed opens that face remembered, and TTF_Quit runs only to balance a successful TTF_Init.
LibraryState::~LibraryState() {
    for (auto& [key, font] : faces) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    if (fc_config != nullptr) {
        FcConfigDestroy(static_cast<FcConfig*>(fc_config));
    }
    if (ttf_ready) {
        TTF_Quit();
    }
}

const FaceFile& LibraryState::match(const std::string& family, bool bold) {
    const auto key = std::make_pair(family, bold);
    if (auto it = matches.find(key); it != matches.end()) {
        return it->second;
    }
    FaceFile file;
    if (auto* config = static_cast<FcConfig*>(fc_config)) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // Both substitutions must come before FcFontMatch: the first applies the configured
        // aliases and rules, the second fills in whatever the pattern still leaves open.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* found = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            FcChar8* name = nullptr;
            // The returned strings belong to `found`, so they are copied into the FaceFile before
            // the pattern is destroyed.
            if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
                file.path = reinterpret_cast<const char*>(path);
            }
            if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch) {
                file.family = reinterpret_cast<const char*>(name);
            }
            FcPatternGetInteger(found, FC_INDEX, 0, &file.index);
            FcPatternGetInteger(found, FC_WEIGHT, 0, &file.weight);
            FcPatternDestroy(found);
        }
        FcPatternDestroy(pattern);
    }
    // An unsuccessful match is cached as well. The reference stays valid while more entries are
    // added, since std::map does not move its elements; open depends on this for `primary`.
    return matches.emplace(key, file).first->second;
}

TTF_Font* LibraryState::face(const FaceFile& file, int pixel_size, bool synthetic_bold) {
    if (!ttf_ready || file.path.empty()) {
        return nullptr;
    }
    // Synthetic boldness is part of the key because the style is set on the shared handle. Without
    // it, a bold request would also embolden regular text using the same file and size.
    const auto key = std::make_tuple(file.path, file.index, pixel_size, synthetic_bold);
    if (auto it = faces.find(key); it != faces.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pixel_size, file.index);
    if (font == nullptr) {
        log_warning("Cannot open font " + file.path + ": " + TTF_GetError());
    } else if (synthetic_bold) {
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    // Stores nullptr too, so a file that cannot be opened is tried and logged once per key.
    faces.emplace(key, font);
    return font;
}

}  // namespace detail

FontLibrary::FontLibrary() : state_(std::make_shared<detail::LibraryState>()) {}

FontLibrary::~FontLibrary() = default;

std::shared_ptr<Font> FontLibrary::open(const std::string& family, int pixel_size, bool bold) {
    auto state = std::make_unique<detail::FontState>();
    state->library = state_;
    state->id = state_->next_font_id++;
    state->pixel_size = std::max(1, pixel_size);
    state->bold = bold;

    const detail::FaceFile& primary = state_->match(family, bold);
    state->resolved_family = primary.family;
    std::vector<std::string> used_paths;
    auto add_face = [&](const detail::FaceFile& file, bool primary_face) {
        // Skips files already in the chain, for example when the requested family is itself DejaVu
        // Sans and turns up again among the fallbacks.
        if (file.path.empty() ||
            std::find(used_paths.begin(), used_paths.end(), file.path) != used_paths.end()) {
            return;
        }
        // Asks SDL_ttf to thicken the primary face when bold was requested but the closest match
        // is lighter than demibold. Fallback faces keep their own weight.
        const bool synthetic_bold = primary_face && bold && file.weight < FC_WEIGHT_DEMIBOLD;
        TTF_Font* font = state_->face(file, state->pixel_size, synthetic_bold);
        if (font == nullptr) {
            return;
        }
        used_paths.push_back(file.path);
        detail::FontFace face;
        face.font = font;
        const int height = TTF_FontHeight(font);
        // The first face that opens sets the font's height and ascent, so a fallback takes that
        // role when the primary file is unusable.
        if (primary_face || state->faces.empty()) {
            state->height = height;
            state->ascent = TTF_FontAscent(font);
        } else if (height > state->height * 3 / 2 && height > 0) {
            face.scale = static_cast<double>(state->height) / height;
        }
        face.ascent = static_cast<int>(TTF_FontAscent(font) * face.scale + 0.5);
        face.colour_emoji = equal_ignoring_ascii_case(file.family, detail::COLOUR_EMOJI_FAMILY);
        state->faces.push_back(face);
    };
    add_face(primary, true);
    for (const char* fallback : detail::FALLBACK_FAMILIES) {
        const detail::FaceFile& file = state_->match(fallback, bold);
        // fontconfig always answers; only a face of that family is a real fallback.
        if (equal_ignoring_ascii_case(file.family, fallback)) {
            add_face(file, false);
        }
    }
    return std::make_shared<Font>(std::move(state));
}

}  // namespace kelvaro::gfx
