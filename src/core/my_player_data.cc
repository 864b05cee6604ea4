/*
 * Holds a player's backend key/value record as text, reads it as typed values with fallbacks, and
 * carries changes to the backend. Reads go through Value, and ReadInt and ReadText lay the
 * defaults over it. Setters format their value and hand it to UpdateUserData, which edits the
 * loaded copy first and then sends one request whose answer arrives through callbacks.
 * SetFromServer, ShowLocally and ReadBack touch only the local copy. A record built as the
 * player's own also fills the name, country and avatar in GameManager, so those must follow the
 * record.
 */
#include "core/my_player_data.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "core/avatar_source.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "core/ticks.h"
#include "engine/app_context.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/message_bus.h"
#include "progress/catalog/countries.h"

namespace zelmora {

namespace {

// The whole text must be one number that fits an int: "-5" gives -5, while "", "12a", " 7" and
// "3000000000" give nothing. from_chars stops quietly at the first foreign character, hence the
// check that it reached the end.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string OneMonthAgoTicks() {
  return TicksText(OneMonthBefore(TickNow()));
}

// Ends in a null picture with a warning when there is no catalogue, the text is not an integer, or
// the catalogue has no picture at that index, so callers must accept null.
engine::Picture CatalogueAvatar(const std::string& index_text) {
  const auto index = ParseInt(index_text);
  const auto* source = engine::AppContext::Current().Get<IAvatarSource>();
  engine::Picture picture = source && index ? source->GetAvatarAt(*index) : nullptr;
  if (!picture) engine::LogWarning("No avatar picture for index " + index_text);
  return picture;
}

}  // namespace

MyPlayerData::MyPlayerData(platform::UserData fetched, bool myData)
    : data(std::move(fetched)), isMine(myData) {
  // Records of other players stop here; going on would overwrite this device's own name, country
  // and avatar with theirs.
  if (!myData) return;
  GameManager& gm = GameManager::Instance();
  const std::string avatar = GetAvatarIndex();
  gm.avatarMy = avatar == FacebookAvatarIndex ? gm.facebookAvatar : CatalogueAvatar(avatar);
  gm.nameMy = GetPlayerName();
  gm.countryMy = GetPlayerCountry();
  engine::LogInfo("MY DATA LOADED");
}

// Makes "no data loaded" and "key missing" look the same to the readers, which is why one fallback
// serves both.
std::optional<std::string> MyPlayerData::Value(const std::string& key) const {
  if (!data) return std::nullopt;
  auto it = data->find(key);
  if (it == data->end()) return std::nullopt;
  return it->second.value;
}

// A missing key falls back silently, but a stored value that does not parse is logged first, so
// damaged data shows up in the log while the caller still gets a usable number.
int MyPlayerData::ReadInt(const char* key, int fallback) const {
  const auto text = Value(key);
  if (!text) return fallback;
  if (const auto value = ParseInt(*text)) return *value;
  engine::LogError(std::string("Not an integer under ") + key + ": \"" + *text + "\"");
  return fallback;
}

std::string MyPlayerData::ReadText(const char* key, const char* fallback) const {
  return Value(key).value_or(fallback);
}

int MyPlayerData::GetCoins() const {
  return ReadInt(CoinsKey, 0);
}
int MyPlayerData::GetPlayedGamesCount() const {
  return ReadInt(GamesPlayedKey, 0);
}
int MyPlayerData::GetTotalEarnings() const {
  return ReadInt(TotalEarningsKey, 0);
}
int MyPlayerData::GetTwoPlayerWins() const {
  return ReadInt(TwoPlayerWinsKey, 0);
}
int MyPlayerData::GetFourPlayerWins() const {
  return ReadInt(FourPlayerWinsKey, 0);
}
// Levels start at 1, the same value InitialUserDataPart2 writes, so a record without the key reads
// like a new account.
int MyPlayerData::GetPlayerXPLevel() const {
  return ReadInt(PlayerXPLevelKey, 1);
}

std::string MyPlayerData::GetAvatarIndex() const {
  return ReadText(AvatarIndexKey, "0");
}
std::string MyPlayerData::GetPlayerName() const {
  return ReadText(PlayerNameKey, "Error");
}
std::string MyPlayerData::GetPlayerCountry() const {
  return Value(PlayerCountryKey).value_or(std::string(CountriesDB::countries()[0]));
}
std::string MyPlayerData::GetEmoji() const {
  return ReadText(EmojiKey, "error");
}
std::string MyPlayerData::GetChats() const {
  return ReadText(ChatsKey, "");
}

std::string MyPlayerData::GetLastFortuneTime() const {
  if (auto stored = Value(FortuneWheelLastFreeKey)) return *stored;
  return OneMonthAgoTicks();
}

void MyPlayerData::UpdateUserData(const Changes& changes, Completion done) {
  for (const auto& [key, value] : changes)
    engine::LogInfo("Print Data: " + key + " | Value: " + value);
  // The local copy changes before the request goes out, so code that reads right after this call,
  // such as a listener to the message AddCoins sends, finds the new value under a key the copy
  // holds. A failed request does not roll it back.
  if (data) {
    for (const auto& [key, value] : changes) {
      engine::LogInfo("SAVE: " + key);
      auto it = data->find(key);
      if (it == data->end()) continue;
      engine::LogInfo("AA");
      it->second.value = value;
    }
  }

  auto& app = engine::AppContext::Current();
  // Both callbacks hold a copy of done and nothing of this record, so the record may be replaced
  // or freed before the answer comes.
  auto succeeded = [done](const platform::EmptyResult&) {
    engine::LogInfo("Data updated successfull ");
    if (done) done(true);
  };
  auto failed = [done](const platform::BackendError& error) {
    engine::LogError("Data updated error " + error.message);
    if (done) done(false);
  };
  platform::Backend* backend = app.Get<platform::Backend>();
  if (!backend) {
    // Posted instead of called directly, so done does not run inside UpdateUserData and callers
    // see the same order of events with or without a backend.
    app.Post([failed] {
      failed({platform::BackendErrorCode::ServiceUnavailable, "No backend", ""});
    });
    return;
  }
  platform::UpdateUserDataRequest request;
  // If a key occurs twice in changes, the later pair wins in the request, just as it does in the
  // local loop above.
  for (const auto& [key, value] : changes) request.data[key] = value;
  request.permission = platform::UserDataPermission::Public;
  backend->UpdateUserData(request, succeeded, failed);
}

void MyPlayerData::SetFromServer(const std::string& key, const std::string& value) {
  // operator[] creates the row when the key is new; on an existing row only the value changes and
  // its other fields stay. Without loaded data the value is dropped.
  if (data) (*data)[key].value = value;
}

void MyPlayerData::ShowLocally(const Changes& changes) {
  for (const auto& [key, value] : changes) SetFromServer(key, value);
}

void MyPlayerData::ReadBack(const std::vector<std::string>& keys, Completion done) {
  auto& app = engine::AppContext::Current();
  platform::Backend* backend = app.Get<platform::Backend>();
  if (!backend) {
    if (done) app.Post([done] { done(false); });
    return;
  }
  // The record may be replaced (another login) before the answer comes: the
  // answer is for the device's own record as it is then, if it is this one.
  std::weak_ptr<MyPlayerData> self;
  // For a record that is not the device's own, self stays empty: the answer then changes nothing
  // here, yet done still reports that the read succeeded.
  if (GameManager::Instance().myPlayerData.get() == this)
    self = GameManager::Instance().myPlayerData;
  backend->GetUserData(
      {{}, keys},
      [self, done](const platform::UserData& stored) {
        auto record = self.lock();
        if (record && record->data) {
          bool coins = false;
          // Walks the rows the backend returned, so a requested key that is absent from the answer
          // keeps its local value.
          for (const auto& [key, row] : stored) {
            auto it = record->data->find(key);
            if (it == record->data->end()) {
              record->data->emplace(key, row);
            } else if (it->second.value != row.value) {
              coins = coins || key == CoinsKey;
              it->second.value = row.value;
            }
          }
          // Sent after the loop, so listeners find all the returned values in place and get one
          // message however many rows changed.
          if (coins) engine::AppContext::Current().bus().Send("OnCoinValueChanged");
        }
        if (done) done(true);
      },
      [done](const platform::BackendError& error) {
        engine::LogWarning("Player data not read back: " + error.message);
        if (done) done(false);
      });
}

void MyPlayerData::AddCoins(int amount) {
  // Added in 64 bits because the int sum could overflow: 2147483647 + 1 becomes 2147483648 here
  // and is clamped back to 2147483647, which GetCoins can still parse.
  const long long sum = static_cast<long long>(GetCoins()) + amount;
  const long long kept =
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // Must come before the message, whose listeners may read the balance back through GetCoins.
  UpdateUserData({{CoinsKey, std::to_string(kept)}});
  engine::AppContext::Current().bus().Send("OnCoinValueChanged");
}

void MyPlayerData::SetPlayerXPLevel(int level) {
  UpdateUserData({{PlayerXPLevelKey, std::to_string(level)}});
  engine::AppContext::Current().bus().Send("OnPlayerXPLevelChanged");
}

void MyPlayerData::SetAvatarIndex(int index) {
  const std::string text = std::to_string(index);
  if (data) {
    if (auto it = data->find(AvatarIndexKey); it != data->end()) it->second.value = text;
  }
  UpdateUserData({{AvatarIndexKey, text}});
}

void MyPlayerData::SetPlayerName(const std::string& name) {
  if (data) {
    if (auto it = data->find(PlayerNameKey); it != data->end()) it->second.value = name;
  }
  // nameMy is a separate copy made when the record was loaded, so it has to be changed along with
  // the record.
  GameManager::Instance().nameMy = name;
  UpdateUserData({{PlayerNameKey, name}});
}

MyPlayerData::Changes MyPlayerData::InitialUserDataPart1(bool facebook) {
  std::string avatar = FacebookAvatarIndex;
  if (!facebook) {
    auto& app = engine::AppContext::Current();
    const auto* source = app.Get<IAvatarSource>();
    if (!source) engine::LogWarning("No avatar catalogue: the new account gets avatar 0");
    // Facebook accounts skip the draw and keep the "fb" marker. Without a catalogue both bounds
    // are 0, matching the warning above.
    avatar = std::to_string(app.random().Range(0, source ? source->GetAvatarsCount() : 0));
  }
  const int coins = facebook ? GameConfig::initCoinsCountFacebook : GameConfig::initCoinsCountGuest;
  return {{ChatsKey, ""},
          {EmojiKey, ""},
          {CoinsKey, std::to_string(coins)},
          {AvatarIndexKey, avatar},
          {TitleFirstLoginKey, "1"}};
}

MyPlayerData::Changes MyPlayerData::InitialUserDataPart2() {
  return {{PlayerXPLevelKey, "1"},
          {PlayerCountryKey, std::string(CountriesDB::countries()[CountriesDB::kIndiaIndex])}};
}

void MyPlayerData::WriteTextureToPrefs(const engine::Picture& picture) {
  const std::vector<uint8_t> png = engine::EncodePng(picture);
  // Returning before SetString keeps a photo stored earlier from being replaced by an empty text.
  if (png.empty()) {
    engine::LogError("Profile photo not stored: the picture has no pixels to encode");
    return;
  }
  auto& prefs = engine::AppContext::Current().prefs();
  prefs.SetString(LocalPlayerPhotoPrefKey, engine::EncodeBase64(png));
  prefs.Save();
}

engine::Picture MyPlayerData::ReadTextureFromPrefs() {
  const std::string text = engine::AppContext::Current().prefs().GetString(LocalPlayerPhotoPrefKey);
  if (text.empty()) return nullptr;
  const auto bytes = engine::DecodeBase64(text);
  // Bad base64 and bytes that do not decode to an image both end as a null picture, so the one
  // check below logs either case. An empty preference returned earlier, since having no photo is
  // normal.
  engine::Picture picture = bytes ? engine::DecodeImage(*bytes, LocalPlayerPhotoPrefKey) : nullptr;
  if (!picture) engine::LogError("The stored profile photo is not an image");
  return picture;
}

}  // namespace zelmora
