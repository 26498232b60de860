#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace kelvaro::gfx {

// A map that keeps at most `capacity` entries, dropping the least recently used one.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class LruCache {
  public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    // The index points into the list: a copy would point into the original, a move keeps
    // the nodes (and so the iterators) valid.
    LruCache(const LruCache&) = delete;
    LruCache& operator=(const LruCache&) = delete;
    LruCache(LruCache&&) noexcept = default;
    LruCache& operator=(LruCache&&) noexcept = default;

    // The value under `key`, now the most recently used, or nullptr.
    Value* find(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    Value& put(const Key& key, Value value) {
        if (Value* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        while (order_.size() > capacity_) {
            evict_oldest();
        }
        return order_.front().second;
    }

    bool contains(const Key& key) const { return index_.count(key) != 0; }
    std::size_t size() const { return order_.size(); }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return order_.empty(); }
    void clear() {
        index_.clear();
        order_.clear();
    }
    // The least recently used entry (the next to go); the cache must not be empty.
    const std::pair<Key, Value>& oldest() const { return order_.back(); }
    void evict_oldest() {
        index_.erase(order_.back().first);
        order_.pop_back();
    }

  private:
    std::size_t capacity_;
    std::list<std::pair<Key, Value>> order_;
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash> index_;
};

}  // namespace kelvaro::gfx
