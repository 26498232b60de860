/*
 * Turns credits text into a flat list of header and description entries. The text is cut into
 * trimmed lines, each line is classified by its first matching form, and a builder gathers lines
 * under the open header until something flushes them. The builder holds that open state between
 * lines, so lines must arrive in text order and finish() must come last.
 */
#include "services/credits_helpers.h"

#include <algorithm>

#include "platform/text.h"

namespace kelvaro {

namespace {

const std::string BULLET = "\u2022 ";

class CreditsBuilder {
  public:
    // Does nothing unless both a header and lines are present. A header without lines therefore
    // stays open across a blank line and can still collect what follows.
    void flush() {
        if (header_.empty() || lines_.empty()) {
            return;
        }
        std::string joined;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            joined += (i ? "\n" : "") + lines_[i];
        }
        entries_.push_back({header_, joined});
        header_.clear();
        lines_.clear();
    }
    void start_header(std::string header) {
        // The previous block must be stored before its header is overwritten.
        flush();
        header_ = std::move(header);
    }
    // Under the current header, or on its own with an empty header when there is none.
    void collect(std::string line) {
        if (header_.empty()) {
            entries_.push_back({"", std::move(line)});
        } else {
            lines_.push_back(std::move(line));
        }
    }
    void add(CreditEntry entry) { entries_.push_back(std::move(entry)); }
    // Flushes the last block, which no later line would close, then moves the entries out, so the
    // builder is used up afterwards.
    std::vector<CreditEntry> finish() {
        flush();
        return std::move(entries_);
    }

  private:
    std::string header_;
    std::vector<std::string> lines_;
    std::vector<CreditEntry> entries_;
};

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The order of the tests decides: "- Art: Ann" stays a bullet and "**Team:**" a header, because
// both are checked before the colon.
void handle_line(CreditsBuilder& builder, const std::string& line) {
    if (line.empty()) {
        builder.flush();
        builder.add({"", ""});
        return;
    }
    // Longest marker first, otherwise "#" would match "### Team" and leave "## Team" as the
    // header.
    for (std::string_view marker : {"###", "##", "#"}) {
        if (starts_with(line, marker)) {
            builder.start_header(trim(std::string_view(line).substr(marker.size())));
            return;
        }
    }
    if (line.front() == '-') {
        builder.collect(BULLET + trim(std::string_view(line).substr(1)));
        return;
    }
    if (line.size() >= 2 && starts_with(line, "**") && line.ends_with("**")) {
        // Lines of two or three asterisks pass the test above but have no inside; the guard keeps
        // the unsigned subtraction from wrapping.
        const std::size_t inner = line.size() >= 4 ? line.size() - 4 : 0;
        builder.start_header(trim(std::string_view(line).substr(2, inner)));
        return;
    }
    // Only the first colon splits, so "Time: 10:30" becomes "Time" and "10:30". Collected lines
    // are flushed first to keep the entries in text order.
    if (const auto colon = line.find(':'); colon != std::string::npos) {
        builder.flush();
        builder.add({trim(std::string_view(line).substr(0, colon)),
                     trim(std::string_view(line).substr(colon + 1))});
        return;
    }
    builder.collect(line);
}

}  // namespace

std::vector<CreditEntry> parse_credits_markdown(std::string_view text) {
    CreditsBuilder builder;
    std::size_t start = 0;
    // With <=, text ending in a line feed yields one more empty line, and empty text yields a
    // single spacer.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        handle_line(builder, trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return builder.finish();
}

std::vector<CreditEntry> default_credits(const std::string& version_label,
                                         const std::vector<std::string>& names) {
    // Looks a name up by position; past the end it gives an empty string, leaving just the role
    // text.
    const auto name = [&names](std::size_t i) { return i < names.size() ? names[i] : ""; };
    return {
        {"CREATOR", name(0) + " - Game Design & Direction"},
        {"CO-CREATOR", name(1) + " - Testing & Balance"},
        {"DEVELOPER", name(2) + " - Full Stack Development"},
        {"", ""},
        {"VERSION", version_label},
        {"THANKS", "Thanks for playing!"},
    };
}

}  // namespace kelvaro
