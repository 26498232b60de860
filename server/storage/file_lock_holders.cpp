/*
 * Finds which processes hold byte-range locks on a file by matching its device and inode against
 * the kernel's lock table. file_lock_holders() gathers the identity and the text, and
 * parse_file_locks() does the matching on plain text, so it can run without a real lock. The small
 * helpers split a line and read its numbers strictly, and a line that fails them is skipped.
 */
#include "server/storage/file_lock_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvaro::server {

namespace {

// The words are views into `line`, so they are valid only as long as the caller's text. Runs of
// blanks count as one separator, which the padded columns need.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        // For the last word the search gives npos, the largest size, so min() turns it into the
        // line's end.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

template <typename Number>
bool read_number(std::string_view text, Number& value, int base = 10) {
    // The whole text must be consumed: "12x" and an empty string both fail.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// "fd:01:123456": major and minor in hexadecimal, the inode in decimal.
bool names_file(std::string_view where, const FileIdentity& file) {
    const std::size_t first = where.find(':');
    const std::size_t second = first == std::string_view::npos ? first : where.find(':', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
    // With "fd:01:123456" this compares major 253, minor 1 and inode 123456.
    return read_number(where.substr(0, first), major, 16) &&
           read_number(where.substr(first + 1, second - first - 1), minor, 16) &&
           read_number(where.substr(second + 1), inode) && major == file.major &&
           minor == file.minor && inode == file.inode;
}

}  // namespace

std::vector<FileLockHolder> parse_file_locks(std::string_view proc_locks,
                                             const FileIdentity& file) {
    // "1: POSIX  ADVISORY  READ 4242 fd:01:123456 1073741826 1073742335"
    std::vector<FileLockHolder> holders;
    std::size_t at = 0;
    while (at < proc_locks.size()) {
        std::size_t end = proc_locks.find('\n', at);
        if (end == std::string_view::npos) {
            end = proc_locks.size();
        }
        const auto words = split_words(proc_locks.substr(at, end - at));
        at = end + 1;
        // A waiting request has "->" as its second word, which shifts the later columns by one.
        // The length check keeps words[5] in range.
        if (words.size() < 6 || words[1] == "->") {
            continue;
        }
        const std::string_view kind = words[1];
        if (kind != "POSIX" && kind != "OFDLCK") {
            continue;
        }
        FileLockHolder holder;
        // The pid is read as signed because OFD locks show -1. A process with locks on several
        // ranges of the file gets one entry for each.
        if (!read_number(words[4], holder.pid) || !names_file(words[5], file)) {
            continue;
        }
        holder.write = words[3] == "WRITE";
        holders.push_back(holder);
    }
    return holders;
}

std::optional<std::vector<FileLockHolder>> file_lock_holders(const std::filesystem::path& path) {
    struct stat status {};
    // stat() follows symbolic links, so the identity is that of the target, where the locks are.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    std::ifstream in("/proc/locks");
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_file_locks(text.str(), FileIdentity{::major(status.st_dev), ::minor(status.st_dev),
                                                     static_cast<std::uint64_t>(status.st_ino)});
}

}  // namespace kelvaro::server
