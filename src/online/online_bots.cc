// OnlineManager, computer players: the bot script and the bots of a room.

#include <algorithm>
#include <optional>
#include <string>

#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "online/online_manager.h"
#include "online/online_texts.h"
#include "online/player_search_view_controller.h"
#include "progress/avatar_db.h"
#include "progress/random_name_generator.h"
#include "rules/match_events.h"

namespace zelmora {

namespace {

constexpr double kAddBotsDelaySeconds = 3;
constexpr float kBotArrivalSpread = 0.9f;
// How often the master looks again whether the service confirmed the close.
constexpr double kCloseCheckSeconds = 0.25;
constexpr int kComputerCoins = 1000;

std::string BotId(int slot) {
  return "_BOT" + std::to_string(slot);
}

}  // namespace

std::string OnlineManager::generateBotMoves(bool addDelay) {
  const std::string script =
      botScript_.Generate(addDelay, GameManager::Instance().playerTime, app().random());
  engine::LogInfo("Bot Moves Generated " + script);
  return script;
}

int OnlineManager::NextRandomStep() {
  return botScript_.NextRandomStep(app().random());
}

void OnlineManager::extractBotMoves(const std::string& data) {
  GameManager& gm = GameManager::Instance();
  gm.botDiceValues.clear();
  gm.botDelays.clear();
  ParsedBotScript parsed = ParseBotScript(data);
  if (!parsed.script) {
    engine::LogError("Bot script of the room refused: " + parsed.error);
    return;
  }
  gm.botDiceValues = std::move(parsed.script->diceValues);
  gm.botDelays = std::move(parsed.script->delays);
}

void OnlineManager::StartGameWithBots() {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (rooms && rooms->IsMasterClient() && room &&
      room->PlayerCount() < GameManager::Instance().requiredPlayers)
    LoadBots();
}

void OnlineManager::LoadBots() {
  CloseRoom();
  auto* rooms = Rooms();
  if (rooms && rooms->IsMasterClient() && GameManager::Instance().type != MyGameType::VsComputer)
    Invoke("AddBots", kAddBotsDelaySeconds, [this] { AddBots(); });
  else
    AddBots();
}

void OnlineManager::AddBots() {
  const GameManager& gm = GameManager::Instance();
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms ? rooms->CurrentRoom() : nullptr;
  if (!room) return HandleRandomJoinFailed();
  if (room->PlayerCount() >= gm.requiredPlayers) {
    // Filled meanwhile: its last arrival starts the match.
    engine::LogInfo("Room filled before the computer players came");
    return;
  }
  if (!rooms->IsMasterClient()) return;
  // The service applies requests in order: once it confirms the close, every
  // player let in before it has been announced and holds a slot here, so no
  // computer player is given his seat. A computer match's room is hidden from
  // the start; nobody can come in.
  if (room->is_open && gm.type != MyGameType::VsComputer) {
    CloseRoom();
    Invoke("AddBots", kCloseCheckSeconds, [this] { AddBots(); });
    return;
  }
  for (int slot = 0; slot <= gm.requiredPlayers - 2 && slot < PlayerSearchViewController::kSlots;
       ++slot)
    if (!gm.opponentsIDs[slot] && botRoutines_[slot].expired())
      botRoutines_[slot] = StartRoutine(AddBot(slot));
}

engine::Routine OnlineManager::AddBot(int slot) {
  GameManager& gm = GameManager::Instance();
  const bool vsComputer = gm.type == MyGameType::VsComputer;
  if (vsComputer)
    co_await engine::EndOfFrame{};
  else
    co_await engine::WaitSeconds{slot + app().random().RangeFloat(0, kBotArrivalSpread)};
  if (gm.opponentsIDs[slot]) {
    engine::LogInfo("Slot " + std::to_string(slot) + " was taken before its computer player came");
    co_return;
  }

  std::string name;
  int coins = kComputerCoins;
  if (vsComputer) {
    name = "Computer " + std::to_string(slot + 1);
  } else {
    name = FirstWordOfName(RandomNameGenerator::Instance().GetRandomName());
    coins = 100 * app().random().Range(1, 50);
  }
  AvatarDB& avatars = AvatarDB::Instance();
  const int avatarIndex = avatars.GetRandomAvatarIndex();
  const std::string id = BotId(slot);
  gm.opponentsAvatars[slot] = avatars.GetAvatarAt(avatarIndex);
  gm.opponentsNames[slot] = name;
  gm.opponentsCoins[slot] = coins;
  gm.opponentsIDs[slot] = id;
  if (auto& waitingRoom = gm.controlAvatars) waitingRoom->PlayerJoined(slot, id);
  if (auto* rooms = Rooms()) {
    const uint8_t code = Code(EnumRoomEvent::AddBotWithData);
    rooms->RaiseEvent(code, EncodeAddBot({slot, avatarIndex, name, coins, id}), OptionsFor(code));
  }
}

void OnlineManager::ReceiveAddBot(const platform::EventPayload& payload, int sender) {
  auto* rooms = Rooms();
  if (rooms && sender == rooms->LocalActorNumber()) return;
  const Decoded<AddBotEvent> bot = DecodeAddBot(payload);
  if (!bot) return engine::LogError("AddBotWithData ignored: " + bot.error);
  CloseRoom();
  GameManager& gm = GameManager::Instance();
  auto& ids = gm.opponentsIDs;
  if (std::find(ids.begin(), ids.end(), bot->id) != ids.end()) return;
  // The master's slot numbers are his own; where a player who left made a
  // hole, this device may hold a player in that slot. The computer player
  // takes a free one instead, keeping the id the master gave him.
  int slot = bot->slot;
  if (ids[slot]) {
    auto free = std::find(ids.begin(), ids.end(), std::nullopt);
    if (free == ids.end()) return engine::LogWarning("No free slot for computer player " + bot->id);
    slot = static_cast<int>(free - ids.begin());
  }
  gm.opponentsAvatars[slot] = AvatarDB::Instance().GetAvatarAt(bot->avatarIndex);
  gm.opponentsNames[slot] = bot->name;
  gm.opponentsCoins[slot] = bot->coins;
  ids[slot] = bot->id;
  if (auto& waitingRoom = gm.controlAvatars) waitingRoom->PlayerJoined(slot, bot->id);
}

}  // namespace zelmora
