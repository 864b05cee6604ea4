/*
 * Owns the rooms in a map by name and indexes them by serial with pointers into that map, which
 * stay valid because std::map does not move its elements. Add and Remove must change both
 * together.
 */
#include "services/rooms/room_directory.h"

namespace zelmora::services {

Room* MemoryRoomDirectory::Find(std::string_view name) {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : &it->second;
}

Room& MemoryRoomDirectory::Add(const std::string& name, const RoomOptions& options) {
  const uint64_t serial = next_serial_++;
  // The name must be free: emplace would keep the old room, and by_age_ would then list it twice.
  Room& room = rooms_.emplace(name, Room(name, options, serial)).first->second;
  by_age_[serial] = &room;
  return room;
}

void MemoryRoomDirectory::Remove(std::string_view name) {
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
  // Goes first, as the serial is read from the room that the next line destroys.
  by_age_.erase(it->second.serial());
  rooms_.erase(it);
}

void MemoryRoomDirectory::ForEachByAge(const std::function<bool(Room&)>& visit) {
  for (auto it = by_age_.begin(); it != by_age_.end();) {
    // Step first: the visitor may remove the room it is shown.
    Room& room = *(it++)->second;
    if (!visit(room)) return;
  }
}

int MemoryRoomDirectory::PlacesHeld(std::string_view user_id) const {
  auto it = places_.find(user_id);
  return it == places_.end() ? 0 : it->second;
}

void MemoryRoomDirectory::HoldPlace(const std::string& user_id) {
  ++places_[user_id];
}

void MemoryRoomDirectory::ReleasePlace(std::string_view user_id) {
  auto it = places_.find(user_id);
  // Dropping the entry at 0 keeps the map to users who hold places.
  if (it != places_.end() && --it->second <= 0) places_.erase(it);
}

}  // namespace zelmora::services
