#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/mutex.h"

namespace kelvaro::server {

// The key connections are counted under: an IPv4 address (also when written as an IPv4-mapped
// IPv6 address), or the /64 network of an IPv6 address, since one IPv6 host commonly holds a
// whole /64. Raw bytes, 4 or 8 of them; empty for text that is no address.
std::string address_key(std::string_view address_text);

// How many connections each caller address holds, against one cap.
class AddressSlots {
  public:
    explicit AddressSlots(std::size_t per_address) : per_address_(per_address) {}
    // False, and nothing counted, when the address already holds its share.
    bool acquire(const std::string& key);
    void release(const std::string& key);
    std::size_t held(const std::string& key) const;

  private:
    std::size_t per_address_;
    mutable Mutex mutex_;
    std::unordered_map<std::string, std::size_t> held_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro::server
