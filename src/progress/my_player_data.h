#pragma once
// The local player's record (also used for opponents' statistics): the last
// fetched copy of the player's backend key/value data, with the key constants.

#include <optional>

#include "platform/backend.h"

namespace zelmora {

class MyPlayerData {
 public:
  static constexpr const char* TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr const char* TotalEarningsKey = "TotalEarnings";
  static constexpr const char* GamesPlayedKey = "GamesPlayed";
  static constexpr const char* TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr const char* FourPlayerWinsKey = "FourPlayerWins";
  static constexpr const char* PlayerNameKey = "PlayerName";
  static constexpr const char* PlayerCountryKey = "PlayerCountry";
  static constexpr const char* PlayerXPLevelKey = "PlayerXPLevel";
  static constexpr const char* CoinsKey = "Coins";
  static constexpr const char* ChatsKey = "Chats";
  static constexpr const char* EmojiKey = "Emoji";
  static constexpr const char* AvatarIndexKey = "AvatarIndex";
  static constexpr const char* FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";

  // The empty record made before login: no data.
  MyPlayerData() = default;
  // A record of fetched data; `isMine` marks the local player's own record.
  MyPlayerData(platform::UserData fetched, bool isMine);

  // Absent in the empty record.
  std::optional<platform::UserData> data;
  bool isMine = false;

  // The value under `key`, or nothing when no data is loaded or the key is missing.
  std::optional<std::string> Value(const std::string& key) const;
};

}  // namespace zelmora
