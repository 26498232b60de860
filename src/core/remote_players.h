#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro {

// Where another player stood in one state: the state's arrival (seconds since the epoch) and
// the centre of its square.
struct PositionSample {
    double time = 0.0;
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PositionSample&) const = default;
};

// Another player of a match as the play screen draws it, read from the state that carried it.
struct RemotePlayer {
    int health = 100;
    int max_health = 100;
    std::string color = "blue";
    std::string rank = "player";
    // A match client's samples of the last second, oldest first; none for its own entry and
    // on the host, which draws its players where its match has them.
    std::vector<PositionSample> samples;
};

// The players of the last state in the order they were first seen, which is the order they
// are drawn in; a name is there at most once.
class RemotePlayers {
  public:
    RemotePlayer* find(const std::string& name);
    const RemotePlayer* find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    // The entry of `name`; std::out_of_range when there is none.
    const RemotePlayer& at(const std::string& name) const;
    // The entry of `name`, added at the end (without samples) when missing.
    RemotePlayer& entry(const std::string& name);
    // Only the players named in `present` stay, in their order.
    void keep_only(const std::set<std::string>& present);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<std::pair<std::string, RemotePlayer>> entries_;
};

}  // namespace kelvaro
