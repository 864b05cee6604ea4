#pragma once
// The local player's record (also used for opponents' statistics): the last
// fetched copy of the player's backend key/value data, the key constants and
// encodings, and the one path by which changes reach the backend. All values
// are text: integers in decimal, times in ticks (progress/ticks.h), the
// avatar as a catalogue index, "fb" or "gpgs". Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/picture.h"
#include "platform/backend.h"

namespace zelmora {

class MyPlayerData {
 public:
  // Backend per-user data keys.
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
  // Backend keys the login code writes: the login method ("Guest" or
  // "Facebook"), the Facebook user id and the profile picture address.
  static constexpr const char* LoggedTypeKey = "LoggedType";
  static constexpr const char* FacebookIDKey = "FacebookID";
  static constexpr const char* PlayerAvatarUrlKey = "PlayerAvatarUrl";
  // Avatar index values that are not catalogue indices.
  static constexpr const char* FacebookAvatarIndex = "fb";
  static constexpr const char* GoogleAvatarIndex = "gpgs";

  // Stored-preference keys of this device's account and progress.
  static constexpr const char* UniqueIdentifierPrefKey = "unique_identifier";  // text GUID
  // The guest's own secret the backend handed out for that id (text); the
  // preferences file is readable by its owner only.
  static constexpr const char* GuestSecretPrefKey = "guest_secret";
  static constexpr const char* LoggedTypePrefKey = "LoggedType";  // "Guest", "Facebook", "Google"
  static constexpr const char* GuestPlayerNamePrefKey = "GuestPlayerName";
  static constexpr const char* LocalPlayerPhotoPrefKey = "key_localPlayerPhoto";   // PNG in base64
  static constexpr const char* PlayerXPPrefKey = "mKey_playerXP";                  // int, default 0
  static constexpr const char* RewardStatusPrefKey = "key_rewardStatus";           // int, 1 pending
  static constexpr const char* LastFreeTurnTimePrefKey = "LastFreeTurnTimeTicks";  // ticks text
  static constexpr const char* GamesPlayedPrefKey = "GamesPlayed";  // int, local, default 1

  // Changes to push, in the order they are logged.
  using Changes = std::vector<std::pair<std::string, std::string>>;
  // Receives whether the backend stored the changes.
  using Completion = std::function<void(bool success)>;

  // The empty record made before login: no data.
  MyPlayerData() = default;
  // A record of fetched data. For the player's own data (`myData`) it also
  // sets the shared state's avatarMy (the Facebook picture for "fb", else the
  // avatar catalogue's picture at the index, none for an index the catalogue
  // lacks), nameMy and countryMy, then logs "MY DATA LOADED".
  MyPlayerData(platform::UserData fetched, bool myData);

  // Absent in the empty record.
  std::optional<platform::UserData> data;
  bool isMine = false;

  // The value under `key`, or nothing when no data is loaded or the key is missing.
  std::optional<std::string> Value(const std::string& key) const;

  // Integer readers: the value parsed as a decimal integer; 0 (level: 1) when
  // no data is loaded, the key is missing or the value is not an integer
  // (logged as an error).
  int GetCoins() const;
  int GetPlayedGamesCount() const;
  int GetTotalEarnings() const;
  int GetTwoPlayerWins() const;
  int GetFourPlayerWins() const;
  int GetPlayerXPLevel() const;

  // Text readers with their defaults for a missing key or no data: "0",
  // "Error", "None" (the country list's first entry), "error" and "".
  std::string GetAvatarIndex() const;
  std::string GetPlayerName() const;
  std::string GetPlayerCountry() const;
  std::string GetEmoji() const;
  std::string GetChats() const;
  // The ticks text of the last free wheel spin as an older client stored it;
  // one calendar month ago (UTC) when the key is missing. Never pushed: the
  // wheel's clock is the server's.
  std::string GetLastFortuneTime() const;

  // The one path to the backend. Logs "Print Data: <key> | Value: <value>"
  // for each pair; with data loaded, logs "SAVE: <key>" for each pair and,
  // for keys the local copy holds, "AA" and replaces the local value (keys it
  // lacks are not added). Then sends one update request of all pairs with
  // public permission. Later, on the main thread: "Data updated successfull "
  // and done(true), or "Data updated error <message>" and done(false). No
  // backend on the device counts as a failure, reported the same way.
  void UpdateUserData(const Changes& changes, Completion done = {});

  // A value the server decided (a balance it paid, a figure it counts): kept
  // in the local copy (added when missing), never pushed.
  void SetFromServer(const std::string& key, const std::string& value);
  // Shows `changes` on this device only, as the server is expected to
  // decide them (a match's stake and prize), as SetFromServer keeps them:
  // the backend is not written. Like UpdateUserData it sends no
  // message: the screens show it as they showed a written value.
  void ShowLocally(const Changes& changes);
  // Reads `keys` of the player's own data back from the backend and, when
  // this record is still the device's own, takes the stored values in place
  // of the local ones (sending "OnCoinValueChanged" when the coins changed).
  // done(true) once read, done(false) when the read failed (the local
  // values stay).
  void ReadBack(const std::vector<std::string>& keys, Completion done = {});

  // Pushes "Coins" = GetCoins() + amount (kept within 32 bits), then sends
  // "OnCoinValueChanged" on the device's message bus.
  void AddCoins(int amount);
  // Pushes "PlayerXPLevel" = level, then sends "OnPlayerXPLevelChanged".
  void SetPlayerXPLevel(int level);
  // Sets the local "AvatarIndex" (when present) and pushes it.
  void SetAvatarIndex(int index);
  // Sets the local "PlayerName" (when present) and the shared state's nameMy,
  // then pushes it.
  void SetPlayerName(const std::string& name);

  // A new account's data, sent as two requests, the second after the first
  // completed. Part 1, five keys: Chats "", Emoji "", Coins (Facebook or
  // guest start balance), AvatarIndex ("fb", or a random catalogue index),
  // TitleFirstLogin "1"; the match figures (GamesPlayed, TotalEarnings, the
  // win counters) are the server's and read as 0 until it writes them. Part 2, the same for every
  // login method, two keys: PlayerXPLevel "1", PlayerCountry "India" (the wheel's clock is the
  // server's).
  static Changes InitialUserDataPart1(bool facebook);
  static Changes InitialUserDataPart2();

  // Stores the picture as PNG then base64 under "key_localPlayerPhoto" and
  // saves the preferences at once. A picture without pixels is logged and
  // nothing is stored.
  static void WriteTextureToPrefs(const engine::Picture& picture);
  // The picture stored by WriteTextureToPrefs; null when none is stored or the
  // text is not a base64 image (logged).
  static engine::Picture ReadTextureFromPrefs();

 private:
  int ReadInt(const char* key, int fallback) const;
  std::string ReadText(const char* key, const char* fallback) const;
};

}  // namespace zelmora
