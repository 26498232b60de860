/*
 * Measures and draws UTF-8 text with a chain of faces. split_runs decodes the text, picks a face
 * for each character and gathers neighbours with the same face into runs, whose widths are already
 * scaled. text_width adds up those widths and render advances by them, so the measured and the
 * drawn width agree. The faces and their metrics come ready made in the FontState given to the
 * constructor.
 */
#include "gfx/font.h"

#include <cmath>
#include <string>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/font_state.h"
#include "gfx/utf8.h"

namespace kelvaro::gfx {

namespace {

// Consecutive characters drawn by one face. `face` is an index into FontState::faces, and `width`
// is in final pixels, after the face's scale.
struct Run {
    std::size_t face = 0;
    std::string text;
    int width = 0;
};

// Characters that shape their neighbour rather than stand alone stay with the previous run.
bool joins_previous(char32_t code) {
    // The zero-width joiner, the variation selectors and the skin tone modifiers. Looked up alone
    // they could land in another face, which would cut the sequence in two and lose the combined
    // glyph.
    return code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF);
}

// Pictographs shown as emoji by default (the pictograph, emoticon, transport and
// supplemental pictograph blocks, regional indicators); DejaVu Sans has some of them, the
// emoticons among them, in black and white.
bool emoji_by_default(char32_t code) {
    return (code >= 0x1F1E6 && code <= 0x1F1FF) || (code >= 0x1F300 && code <= 0x1F64F) ||
           (code >= 0x1F680 && code <= 0x1F6FF) || (code >= 0x1F900 && code <= 0x1F9FF) ||
           (code >= 0x1FA70 && code <= 0x1FAFF);
}

// Emoji try the colour faces first, or an earlier black-and-white face would win. When no colour
// face has the character, the search goes on through the whole chain in order, as it does for
// ordinary text.
std::size_t face_for(const detail::FontState& state, char32_t code, bool as_emoji) {
    if (as_emoji) {
        for (std::size_t i = 0; i < state.faces.size(); ++i) {
            if (state.faces[i].colour_emoji && TTF_GlyphIsProvided32(state.faces[i].font, code)) {
                return i;
            }
        }
    }
    for (std::size_t i = 0; i < state.faces.size(); ++i) {
        if (TTF_GlyphIsProvided32(state.faces[i].font, code) != 0) {
            return i;
        }
    }
    return 0;  // nobody has it: the primary face's missing-glyph box
}

// Empty text and text SDL_ttf cannot measure count as zero wide. Otherwise the width is scaled and
// rounded: 136 pixels at a scale of 0.25 become 34.
int run_width(const detail::FontFace& face, const std::string& text) {
    int w = 0;
    int h = 0;
    if (text.empty() || TTF_SizeUTF8(face.font, text.c_str(), &w, &h) != 0) {
        return 0;
    }
    return face.scale == 1.0 ? w : static_cast<int>(std::lround(w * face.scale));
}

std::vector<Run> split_runs(const detail::FontState& state, std::string_view text) {
    std::vector<Run> runs;
    if (state.faces.empty()) {
        return runs;
    }
    const std::vector<Utf8Char> chars = decode_utf8(text);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Utf8Char& ch = chars[i];
        // U+FE0F after a character asks for its emoji form (❤️, ☀️).
        const bool as_emoji =
            emoji_by_default(ch.code) || (i + 1 < chars.size() && chars[i + 1].code == 0xFE0F);
        // In "a❤️b", with the heart in the emoji face and the letters in the primary one, U+FE0F
        // follows the heart into its run, which gives three runs. A joining character at the very
        // start has no run to join and is looked up like any other.
        const std::size_t face = (!runs.empty() && joins_previous(ch.code))
                                     ? runs.back().face
                                     : face_for(state, ch.code, as_emoji);
        if (runs.empty() || runs.back().face != face) {
            runs.push_back({face, {}, 0});
        }
        runs.back().text.append(text.substr(ch.offset, ch.length));
    }
    for (Run& run : runs) {
        run.width = run_width(state.faces[run.face], run.text);
    }
    return runs;
}

}  // namespace

Font::Font(std::unique_ptr<detail::FontState> state) : state_(std::move(state)) {}
// Defined here because the header only forward-declares FontState, and unique_ptr needs the
// complete type to delete it.
Font::~Font() = default;

int Font::pixel_size() const {
    return state_->pixel_size;
}
bool Font::bold() const {
    return state_->bold;
}
const std::string& Font::resolved_family() const {
    return state_->resolved_family;
}
int Font::height() const {
    return state_->height;
}
int Font::ascent() const {
    return state_->ascent;
}
std::uint64_t Font::id() const {
    return state_->id;
}

// Searches the same faces as face_for, so false means that render would fall back to the primary
// face for this character.
bool Font::provides(char32_t code) const {
    for (const detail::FontFace& face : state_->faces) {
        if (TTF_GlyphIsProvided32(face.font, code) != 0) {
            return true;
        }
    }
    return false;
}

int Font::text_width(std::string_view text) const {
    int total = 0;
    for (const Run& run : split_runs(*state_, text)) {
        total += run.width;
    }
    return total;
}

SurfacePtr Font::render(std::string_view text, Color color) const {
    const std::vector<Run> runs = split_runs(*state_, text);
    int total = 0;
    for (const Run& run : runs) {
        total += run.width;
    }
    SurfacePtr image = make_layer(total, state_->height);
    const SDL_Color fg{color.r, color.g, color.b, color.a};
    int x = 0;
    for (const Run& run : runs) {
        const detail::FontFace& face = state_->faces[run.face];
        SurfacePtr piece = adopt_surface(TTF_RenderUTF8_Blended(face.font, run.text.c_str(), fg));
        if (piece != nullptr && face.scale != 1.0) {
            const int h = static_cast<int>(std::lround(piece->h * face.scale));
            // The target takes the run's measured width, not one recomputed from the piece, so the
            // scaled image fills exactly the space that x advances by. The height is kept to at
            // least one pixel.
            SurfacePtr scaled = make_layer(run.width, std::max(1, h));
            if (SDL_SoftStretchLinear(piece.get(), nullptr, scaled.get(), nullptr) == 0) {
                piece = scaled;
            }
        }
        if (piece != nullptr) {
            // Runs share the primary face's baseline.
            blit(image.get(), piece.get(), x, state_->ascent - face.ascent, BlendMode::Copy);
        }
        // Advances even when a piece could not be rendered, so the following runs stay where
        // text_width counted them.
        x += run.width;
    }
    return image;
}

}  // namespace kelvaro::gfx
