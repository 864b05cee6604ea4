#pragma once
// The player's options of play, kept in the preferences: whether a roll
// with exactly one move plays it by itself ("AutoMoveOffline" for
// pass-and-play and computer matches, on unless turned off;
// "AutoMoveOnline" for online matches, off unless turned on, so that no
// player of a room moves faster than another only by a setting he may not
// know about), and whether the tutorial has been seen.

#include <string_view>

#include "core/config/game_enums.h"
#include "engine/preferences.h"

namespace zelmora {

inline constexpr std::string_view kAutoMoveOfflineKey = "AutoMoveOffline";
inline constexpr std::string_view kAutoMoveOnlineKey = "AutoMoveOnline";
inline constexpr std::string_view kTutorialSeenKey = "TutorialSeen";

// The preference that decides auto-move in a match of `type`.
std::string_view AutoMoveKey(MyGameType type);
// Whether a single move plays by itself in a match of `type`.
bool AutoMoves(const engine::Preferences& prefs, MyGameType type);
void SetAutoMoves(engine::Preferences& prefs, MyGameType type, bool on);

}  // namespace zelmora
