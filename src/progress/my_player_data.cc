/*
 * Holds an optional map of fetched data and hands out copies of its values, testing that the map
 * exists before searching it.
 */
#include "progress/my_player_data.h"

namespace zelmora {

MyPlayerData::MyPlayerData(platform::UserData fetched, bool is_mine)
    : data(std::move(fetched)), isMine(is_mine) {}

std::optional<std::string> MyPlayerData::Value(const std::string& key) const {
  if (!data) return std::nullopt;
  auto it = data->find(key);
  if (it == data->end()) return std::nullopt;
  return it->second.value;
}

}  // namespace zelmora
