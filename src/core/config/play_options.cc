/*
 * Maps a match type to one of two auto-move preferences: both online types share one switch, both
 * offline types the other.
 */
#include "core/config/play_options.h"

#include <string>

namespace zelmora {

namespace {
bool Online(MyGameType type) {
  return type == MyGameType::OnlineRandom || type == MyGameType::Private;
}
}  // namespace

std::string_view AutoMoveKey(MyGameType type) {
  return Online(type) ? kAutoMoveOnlineKey : kAutoMoveOfflineKey;
}

bool AutoMoves(const engine::Preferences& prefs, MyGameType type) {
  // The second argument is the default: off online, on offline.
  return prefs.GetInt(std::string(AutoMoveKey(type)), Online(type) ? 0 : 1) != 0;
}

void SetAutoMoves(engine::Preferences& prefs, MyGameType type, bool on) {
  prefs.SetInt(std::string(AutoMoveKey(type)), on ? 1 : 0);
}

}  // namespace zelmora
