/*
 * Splits an incoming byte stream into lines, carrying the unfinished tail in partial_ from one
 * feed() to the next; once a line passes the limit, the overflow flag stays set and later calls
 * return no lines.
 */
#include "match/line_framer.h"

namespace kelvaro {

LineFramer::Result LineFramer::feed(std::string_view bytes) {
    Result result;
    if (overflowed_) {
        result.overflow = true;
        return result;
    }
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Tested before appending, so partial_ never grows past the limit; lines completed earlier
        // in this call are still returned.
        if (partial_.size() + piece.size() > line_limit_) {
            overflowed_ = true;
            partial_.clear();
            partial_.shrink_to_fit();
            result.overflow = true;
            return result;
        }
        partial_.append(piece);
        if (end == std::string_view::npos) {
            break;
        }
        result.lines.push_back(std::move(partial_));
        // A moved-from string has unspecified content, so it is emptied before the next line.
        partial_.clear();
        bytes.remove_prefix(end + 1);
    }
    return result;
}

}  // namespace kelvaro
