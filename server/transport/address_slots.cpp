/*
 * Turns caller addresses into byte-string keys and counts the slots held under each key, with one
 * mutex guarding the map. An entry stays in the map only while its count is above zero, so the
 * map's size follows the present holders, not the past ones.
 */
#include "server/transport/address_slots.h"

#include <arpa/inet.h>

#include <cstring>

namespace kelvaro::server {

std::string address_key(std::string_view address_text) {
    const std::string text(address_text);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        return std::string(reinterpret_cast<const char*>(bytes), 4);
    }
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) {
        return {};
    }
    static constexpr unsigned char V4_MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, V4_MAPPED, 12) == 0) {
        return std::string(reinterpret_cast<const char*>(bytes + 12), 4);
    }
    return std::string(reinterpret_cast<const char*>(bytes), 8);
}

bool AddressSlots::acquire(const std::string& key) {
    MutexLock lock(mutex_);
    // operator[] inserts a zero for a new key. With a cap of 0 that fresh entry is refused and has
    // to be erased again.
    auto& count = held_[key];
    if (count >= per_address_) {
        if (count == 0) {
            held_.erase(key);
        }
        return false;
    }
    ++count;
    return true;
}

void AddressSlots::release(const std::string& key) {
    MutexLock lock(mutex_);
    const auto it = held_.find(key);
    // An unknown key is ignored, so the count cannot wrap below zero.
    if (it != held_.end() && --it->second == 0) {
        held_.erase(it);
    }
}

std::size_t AddressSlots::held(const std::string& key) const {
    MutexLock lock(mutex_);
    const auto it = held_.find(key);
    return it == held_.end() ? 0 : it->second;
}

}  // namespace kelvaro::server
