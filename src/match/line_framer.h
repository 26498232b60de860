#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The largest line a peer host takes from one of its clients ("join", "input": a few hundred
// bytes in practice), and the largest a client takes from its host ("state": the whole world,
// some tens of kilobytes at a busy wave).
inline constexpr std::size_t HOST_INPUT_LINE_LIMIT = 64 * 1024;
inline constexpr std::size_t CLIENT_STATE_LINE_LIMIT = 4 * 1024 * 1024;
// Bytes taken from a connection per read.
inline constexpr std::size_t PEER_READ_CHUNK = 4096;

// The newline framing of the peer wire protocol: bytes are appended as they arrive, every
// complete line is handed out (without its line feed), and the text after the last line feed
// waits for the next read. A line longer than the limit, finished or not, is an overflow:
// the connection that sent it is to be dropped.
class LineFramer {
  public:
    explicit LineFramer(std::size_t line_limit) : line_limit_(line_limit) {}

    struct Result {
        std::vector<std::string> lines;
        bool overflow = false;
    };

    // The complete lines `bytes` finishes, in order. After an overflow nothing more is taken.
    Result feed(std::string_view bytes);
    // Bytes of the unfinished line kept for the next read.
    std::size_t pending() const { return partial_.size(); }
    bool overflowed() const { return overflowed_; }

  private:
    std::size_t line_limit_;
    std::string partial_;
    bool overflowed_ = false;
};

}  // namespace kelvaro
