#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "build_version.h"  // CREDITS_VERSION_LABEL

namespace kelvaro {

// One block of the credits: a header and its description (lines joined by line feeds). The
// pair ("", "") is a spacer; an entry with an empty header is drawn as a gap.
struct CreditEntry {
    std::string header;
    std::string description;
    bool operator==(const CreditEntry&) const = default;
};

// The credits text of the backend, a small markdown-like format: "#" headers, "-" bullets,
// "**header**" lines, "key: value" lines, plain lines under the current header, blank lines
// as spacers.
std::vector<CreditEntry> parse_credits_markdown(std::string_view text);

// The built-in credits: creator, co-creator and developer from `names` (deployment data; a
// missing name is left empty), a spacer, the version label and the thanks.
std::vector<CreditEntry> default_credits(const std::string& version_label,
                                         const std::vector<std::string>& names);

}  // namespace kelvaro
