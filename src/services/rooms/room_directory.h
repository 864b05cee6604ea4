#pragma once
// Where the room service keeps its rooms and the places users hold in them.
// The logic reaches rooms only through this interface, so that a deployment
// with several servers can put the directory in a shared store; the memory
// directory below is the one a single server uses.
//
// Rooms are returned by pointer or reference into the directory; they stay
// valid until Remove is called for them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/rooms/room.h"

namespace zelmora::services {

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  // The room of that name, or nullptr.
  virtual Room* Find(std::string_view name) = 0;
  // Adds a room under a name no room has (the caller checks); the directory
  // gives it the next creation serial.
  virtual Room& Add(const std::string& name, const RoomOptions& options) = 0;
  virtual void Remove(std::string_view name) = 0;
  virtual size_t Count() const = 0;
  // Visits every room, oldest first, until `visit` returns false.
  virtual void ForEachByAge(const std::function<bool(Room&)>& visit) = 0;

  // Places: how many rooms a user holds a place in (active or kept).
  virtual int PlacesHeld(std::string_view user_id) const = 0;
  virtual void HoldPlace(const std::string& user_id) = 0;
  virtual void ReleasePlace(std::string_view user_id) = 0;
  // Told after a room's players, flags or lobby-visible properties changed,
  // for a directory that copies rooms into a shared store.
  virtual void RoomChanged(const Room& /*room*/) {}

  // Rooms of other nodes of a cluster (a single server's directory knows
  // none), where the logic sends a client instead of seating him.
  struct Elsewhere {
    std::string room;
    // The node's address for clients, "host:port".
    std::string address;
  };
  // The address of the node holding the room `name`, when another node does.
  virtual std::optional<std::string> AddressHolding(std::string_view /*name*/) const {
    return std::nullopt;
  }
  // Another live node that takes new rooms, for a client this node sends
  // away while it drains.
  virtual std::optional<std::string> AddressOfAnotherNode() const { return std::nullopt; }
  // This node takes no new rooms from now on; the others stop sending
  // clients here.
  virtual void NodeDraining() {}
  // Whether FindRandomElsewhere looks anywhere.
  virtual bool SeesOtherNodes() const { return false; }
  // Reserves a seat for `user_id` in the oldest room of another node that
  // fits a random join; `done` runs later, on the logic's thread, never
  // inside the call. Called only when SeesOtherNodes().
  virtual void FindRandomElsewhere(const std::string& /*user_id*/,
                                   const RoomProperties& /*expected*/, int /*expected_max*/,
                                   std::function<void(std::optional<Elsewhere>)> done) {
    done(std::nullopt);
  }

  // A room another node holds, as this node's lobby lists it; `order` is
  // the cluster's list order (the earlier a room was listed, the lower).
  struct ListedRoom {
    RoomInfo entry;
    int64_t order = 0;
  };
  // The other nodes' rooms the lobby lists, by `order`.
  virtual std::vector<ListedRoom> AllListedElsewhere() const { return {}; }
  // One of them by name, when another node holds it and the lobby lists it.
  virtual std::optional<ListedRoom> FindListedElsewhere(std::string_view /*name*/) const {
    return std::nullopt;
  }
  // `changed` is told, on the logic's thread, the names of other nodes' rooms
  // whose lobby entry may have changed (made, changed, removed, or gone with
  // their node); only rooms that were or are listed, never a private one.
  virtual void WatchElsewhere(std::function<void(const std::vector<std::string>&)> /*changed*/) {}

  const Room* Find(std::string_view name) const {
    return const_cast<RoomDirectory*>(this)->Find(name);
  }
};

class MemoryRoomDirectory final : public RoomDirectory {
 public:
  Room* Find(std::string_view name) override;
  Room& Add(const std::string& name, const RoomOptions& options) override;
  void Remove(std::string_view name) override;
  size_t Count() const override { return rooms_.size(); }
  void ForEachByAge(const std::function<bool(Room&)>& visit) override;
  int PlacesHeld(std::string_view user_id) const override;
  void HoldPlace(const std::string& user_id) override;
  void ReleasePlace(std::string_view user_id) override;

 private:
  std::map<std::string, Room, std::less<>> rooms_;
  // Rooms by creation serial, the order of lists and random joins.
  std::map<uint64_t, Room*> by_age_;
  std::map<std::string, int, std::less<>> places_;
  uint64_t next_serial_ = 1;
};

}  // namespace zelmora::services
