// OnlineManager, opponents: their backend records and pictures fill the
// waiting room's slots.

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "online/online_manager.h"
#include "online/player_search_view_controller.h"
#include "platform/picture_downloader.h"
#include "progress/avatar_db.h"
#include "rules/match_events.h"

namespace zelmora {

namespace {

using Self = engine::Ref<OnlineManager>;

// A record with a social picture but no name shows this one.
constexpr const char* kNamelessSocialPlayer = "Guest857643";

PlayerSearchViewController* WaitingRoom() {
  return GameManager::Instance().controlAvatars.get();
}

}  // namespace

// The reply arrives through callbacks, so slot and id are copied into them and handed on to
// OnOpponentData. logErrors silences only a failed request; a record that arrives but is unusable
// is logged there whatever the flag says.
void OnlineManager::RequestOpponentData(int slot, const std::string& id, bool logErrors) {
  auto* backend = Backend();
  if (!backend) return;
  // The callback tests this reference before it calls back into the manager, which may be gone
  // when the reply comes.
  Self self(this);
  backend->GetUserData(
      {id, {}},
      [self, slot, id](const platform::UserData& data) {
        if (self) self->OnOpponentData(slot, id, data);
      },
      [logErrors](const platform::BackendError& error) {
        if (logErrors) engine::LogError("Get user data error: " + error.message);
      });
}

// Checks the record before anything is stored: a rejected one leaves the slot's name, coins and
// picture as they were, and PlayerJoined is not called.
void OnlineManager::OnOpponentData(int slot, const std::string& id,
                                   const platform::UserData& data) {
  auto loggedType = data.find(MyPlayerData::LoggedTypeKey);
  if (loggedType == data.end()) return engine::LogError("ERROR");
  // A Facebook record may lack a name because getOpponentData substitutes one; any other record
  // without a name is dropped.
  if (loggedType->second.value != "Facebook" && !data.count(MyPlayerData::PlayerNameKey))
    return engine::LogError("ERROR");
  const MyPlayerData record(data, false);
  const std::string avatar = record.GetAvatarIndex();
  const bool social = avatar == MyPlayerData::FacebookAvatarIndex;
  // The social marker skips parsing and so never causes the warning below. Other text that does
  // not parse is logged and becomes index 0, so the player is still seated.
  const auto index = social ? std::optional<int>(0) : ParseDecimal(avatar);
  if (!index) engine::LogWarning("Opponent avatar index is not a number: " + avatar);
  getOpponentData(data, slot, social, index.value_or(0), id);
}

// Name and coins are stored before the picture is chosen, so they are in place when PlayerJoined
// runs, even after a download. The slot must be a valid index into the opponents' lists.
void OnlineManager::getOpponentData(const platform::UserData& data, int slot, bool socialPicture,
                                    int avatarIndex, const std::string& id) {
  GameManager& gm = GameManager::Instance();
  const MyPlayerData record(data, false);
  gm.opponentsNames[slot] =
      record.Value(MyPlayerData::PlayerNameKey).value_or(kNamelessSocialPlayer);
  gm.opponentsCoins[slot] = record.GetCoins();
  const auto url = record.Value(MyPlayerData::PlayerAvatarUrlKey);
  // Both conditions are needed: a social player without a URL falls through to catalogue entry 0,
  // while a player with avatar 7 gets entry 7 even if the record holds a URL.
  if (socialPicture && url) return DownloadOpponentPicture(slot, id, *url);
  gm.opponentsAvatars[slot] = AvatarDB::Instance().GetAvatarAt(socialPicture ? 0 : avatarIndex);
  if (auto* waitingRoom = WaitingRoom()) waitingRoom->PlayerJoined(slot, id);
}

void OnlineManager::DownloadOpponentPicture(int slot, const std::string& id,
                                            const std::string& url) {
  Self self(this);
  // Shared ending for success, failure and a missing downloader, so each stores a picture before
  // announcing the player.
  auto arrived = [self, slot, id](engine::Picture picture) {
    if (!self) return;
    GameManager& gm = GameManager::Instance();
    // Without the picture the player still takes his seat, with the
    // catalogue's first avatar; a lost download must not stall the room.
    gm.opponentsAvatars[slot] = picture ? picture : AvatarDB::Instance().GetAvatarAt(0);
    if (auto* waitingRoom = WaitingRoom()) waitingRoom->PlayerJoined(slot, id);
  };
  auto* downloader = app().Get<platform::PictureDownloader>();
  if (!downloader) {
    engine::LogError("No picture download on this device");
    // Runs at once, so here PlayerJoined is called before this method returns.
    return arrived(nullptr);
  }
  downloader->Download(url, [arrived, url](const platform::DownloadResult& result) {
    engine::Picture picture;
    // Decoding can fail after a download without error; the picture then stays empty and is logged
    // as not an image.
    if (result.error.empty()) picture = engine::DecodeImage(result.bytes, url);
    if (!picture)
      engine::LogError("Opponent picture not loaded from " + url + ": " +
                       (result.error.empty() ? "not an image" : result.error));
    arrived(picture);
  });
}

}  // namespace zelmora
