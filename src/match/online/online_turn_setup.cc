// OnlineTurnController: the match set-up when the board starts, and the
// readiness wait before the first turn.

#include <algorithm>
#include <string>
#include <vector>

#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/picture.h"
#include "match/online/match_report.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "platform/backend.h"
#include "progress/experience_award.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"
#include "screens/coin_label.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

namespace {

// Accepts an empty reference, so callers need not test scene objects that may not be assigned.
void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

const char* TitleOf(MyGameType type) {
  switch (type) {
    case MyGameType::OnlineRandom:
      return "Online Multiplayer";
    case MyGameType::VsComputer:
      return "Play vs Computer";
    case MyGameType::Private:
      return "Private Multiplayer";
    default:
      return "";
  }
}

}  // namespace

// The order of the steps matters. Colours come before PlaceSeats, which hands out the rearranged
// home backgrounds; seats come before the first player and prizes, which need their number; and
// the match is built before CountReadySeats, so that absent players are recorded in it as
// departures.
void OnlineTurnController::Start() {
  auto& manager = GameManager::Instance();
  // The listener tests this reference before using it, as the bus may still call after the
  // controller is gone.
  Ref<OnlineTurnController> self(this);
  coinListener_ = app().bus().AddListener("OnCoinValueChanged", [self](const std::any&) {
    if (self) self->OnCoinValueChanged();
  });
  if (lblTitle) lblTitle->text = TitleOf(manager.type);
  // A first value only: BuildSeats replaces it with the number of seats actually filled.
  requiredToStart = manager.requiredPlayers;
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    const uint8_t ready = Code(EnumRoomEvent::ReadyToPlay);
    rooms->RaiseEvent(ready, EncodeReadyToPlay(), OptionsFor(ready));
  }
  SetUpColours();
  TakeStake();
  BuildSeats();
  PlaceSeats();

  const int seats = static_cast<int>(playerObjects.size());
  // The first player comes from a room property another device wrote.
  firstSeat_ = OnlineFirstSeat(manager.firstPlayerInGame, seats);
  if (firstSeat_ != manager.firstPlayerInGame)
    app().log().Error("First player " + std::to_string(manager.firstPlayerInGame) +
                      " is not a seat; seat 0 starts");
  manager.currentPlayer = seats > 0 ? playerObjects[firstSeat_] : nullptr;
  manager.playerObjects = playerObjects;

  // Prizes follow the seats at the start, so players taken out later do not change them.
  const Prizes prizes = PrizesFor(seatsAtStart_, manager.payoutCoins);
  firstPlacePrize = prizes.first;
  secondPlacePrize = prizes.second;
  manager.needToKillOpponentToEnterHome =
      manager.mode == MyGameMode::Master || manager.mode == MyGameMode::Quick;
  for (auto& seat : playerObjects)
    if (manager.needToKillOpponentToEnterHome) SetShown(seat->homeLockObjects, true);

  BuildMatch();
  RememberPlayers();
  ReportMatchStart();
  CountReadySeats();
  // TakeOut does not end a match by itself. If absent players left too few seats, this check does,
  // and WaitForPlayers then starts no turn.
  CheckPlayersIfShouldFinishGame();
  StartRoutine(WaitForPlayers());
}

void OnlineTurnController::SetUpColours() {
  const ColorLayout layout = ColorLayoutFor(GameManager::Instance().gameColor);
  for (int k = 0; k < kLayoutSeats; ++k)
    for (auto& object : PlayersPawns[k].objectsArray)
      if (auto* pawn = object ? object->GetComponent<PawnController>() : nullptr)
        pawn->SetPawnColor(layout.pawnColors[k]);
  // The copy keeps the old order readable while slots are overwritten. If slots 0 and 1 swap,
  // working in place would put the old slot 1 in both.
  const auto homes = boardHomesBG;
  for (int k = 0; k < kLayoutSeats; ++k) boardHomesBG[k] = homes[layout.homeBackgrounds[k]];
  // The engine turns clockwise; the squares and pawns are not on the turned
  // picture, so they stay upright.
  if (ludoBoard) ludoBoard->rotation = -layout.rotation;
}

// Coins and games played go in one update: 1000 coins with a payoutCoins of 250 become 750, and
// the count rises by one. The amount is widened before it is negated, as negating the lowest int
// would overflow.
void OnlineTurnController::TakeStake() {
  auto& manager = GameManager::Instance();
  const MyPlayerData& record = *manager.myPlayerData;
  manager.myPlayerData->UpdateUserData(
      {{MyPlayerData::CoinsKey,
        std::to_string(AddCapped(record.GetCoins(), -static_cast<long long>(manager.payoutCoins)))},
       {MyPlayerData::GamesPlayedKey, std::to_string(AddCapped(record.GetPlayedGamesCount(), 1))}});
  if (auto* award = app().Get<IExperienceAward>()) award->AddOnGamePlayed();
}

void OnlineTurnController::BuildSeats() {
  auto& manager = GameManager::Instance();
  firstSeat_ = 0;
  // Seats are matched to room players by comparing this id with nicknames, so the two must agree;
  // otherwise CountReadySeats would take the local seat out as absent.
  if (auto* backend = app().Get<platform::Backend>()) myId = backend->PlayerId();
  if (myId.empty())
    if (auto* rooms = Rooms()) myId = rooms->Nickname();

  // The local player first, then the opponent slots in order.
  std::vector<engine::Picture> avatars{manager.avatarMy};
  // The four lists run in parallel, one index per player. opponentsIDs sets the length, and
  // shorter lists are padded with no picture, an empty name or 0 coins.
  std::vector<std::string> names{manager.nameMy};
  std::vector<int> coins{manager.myPlayerData->GetCoins()};
  std::vector<std::optional<std::string>> ids{myId};
  for (size_t slot = 0; slot < manager.opponentsIDs.size(); ++slot) {
    ids.push_back(manager.opponentsIDs[slot]);
    avatars.push_back(slot < manager.opponentsAvatars.size() ? manager.opponentsAvatars[slot]
                                                             : nullptr);
    names.push_back(slot < manager.opponentsNames.size()
                        ? manager.opponentsNames[slot].value_or(std::string())
                        : std::string());
    coins.push_back(slot < manager.opponentsCoins.size() ? manager.opponentsCoins[slot] : 0);
  }
  PlayersIDs.clear();
  playerObjects.clear();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i] || ids[i]->empty()) continue;
    // The layout arrays have room for kLayoutSeats players. The local player is first in the list,
    // so the limit cuts off opponents.
    if (static_cast<int>(playerObjects.size()) == kLayoutSeats) {
      app().log().Error("A match has four seats at most; ignoring " + *ids[i]);
      break;
    }
    PlayersIDs.push_back(*ids[i]);
    playerObjects.push_back(
        std::make_shared<PlayerObject>(FirstWordOf(names[i]), *ids[i], avatars[i], coins[i]));
  }
  // The seat order the game server and every device share.
  const std::vector<std::string> order = OnlineSeatOrder(PlayersIDs);
  // Sorts by position in the shared order: seats A, B, C with the order B, C, A become B, C, A,
  // and local player A gets seat 2. PlayersIDs keeps its own order, with the local player first.
  std::stable_sort(playerObjects.begin(), playerObjects.end(), [&](const auto& a, const auto& b) {
    return std::find(order.begin(), order.end(), a->id) <
           std::find(order.begin(), order.end(), b->id);
  });
  for (auto& seat : playerObjects) app().log().Info("Player Objects ID = " + seat->id);

  seatsAtStart_ = static_cast<int>(playerObjects.size());
  ActivePlayersInRoom = seatsAtStart_;
  // A private match may start before it is full: wait for the seats there are.
  requiredToStart = seatsAtStart_;
  // Found only after sorting, since sorting moves the seats. An id without a seat gives -1, which
  // becomes 0.
  myIndex = std::max(0, GetPlayerPosition(myId));
  manager.myPlayerIndex = myIndex;
}

void OnlineTurnController::PlaceSeats() {
  const int seats = static_cast<int>(playerObjects.size());
  std::array<bool, kLayoutSeats> used{};
  // Walks the seats from the local player round: with myIndex 2 of four seats it visits 2, 3, 0,
  // 1. Each seat takes its timer, dice, pawns and panel from one layout slot.
  for (int k = 0; k < seats; ++k) {
    const int seat = (myIndex + k) % seats;
    const int layout = LayoutSeatOf(seat, myIndex, seats);
    used[layout] = true;
    PlayerObject& player = *playerObjects[seat];
    player.timer = PlayersTimers[layout];
    player.ChatbubbleImage = PlayersChatBubblesImage[layout];
    player.dice = PlayersDices[layout];
    SetShown(player.dice, true);
    player.pawns = PlayersPawns[layout].objectsArray;
    // Pawns are given the seat in the match, not the layout slot, which can differ from device to
    // device.
    for (auto& object : player.pawns)
      if (auto* pawn = object ? object->GetComponent<PawnController>() : nullptr)
        pawn->setPlayerIndex(seat);
    player.homeLockObjects = HomeLockObjects[layout];
    player.homeBaseObject = boardHomesBG[layout];
    player.AvatarObject = Players[layout];
    if (PlayerAvatarController* panel = PanelOf(seat)) {
      if (panel->Name) panel->Name->text = player.name;
      if (panel->Coins) panel->Coins->text = FormatCoinLabel(player.coins);
      if (player.avatar && panel->Avatar) panel->Avatar->picture = player.avatar;
    }
  }
  // Slots without a player keep their scene objects, so their panels and pawns are hidden here.
  for (int layout = 0; layout < kLayoutSeats; ++layout) {
    if (used[layout]) continue;
    SetShown(Players[layout], false);
    for (auto& pawn : PlayersPawns[layout].objectsArray) SetShown(pawn, false);
  }
}

// Computer seats and absent players send no report to wait for, so they are counted ready here.
// With four seats, one computer and one absent player, the count rises by 2 and the target stays
// 4. Without a current room, every human seat counts as absent.
void OnlineTurnController::CountReadySeats() {
  auto& manager = GameManager::Instance();
  std::vector<std::string> present;
  if (auto* rooms = Rooms(); rooms && rooms->CurrentRoom())
    for (const auto& player : rooms->CurrentRoom()->players)
      // One already away when the match opens is out, as one who left: his
      // readiness report may never come.
      if (!player.is_inactive) present.push_back(player.nickname);
  outAtStart_.assign(playerObjects.size(), false);
  for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat) {
    const PlayerObject& player = *playerObjects[seat];
    if (player.isBot) {
      ++manager.readyPlayersCount;
      continue;
    }
    if (std::find(present.begin(), present.end(), player.id) != present.end()) continue;
    // Kept for RebuildFromHistory, which needs the same seats out at the start to replay the match
    // alike.
    outAtStart_[seat] = true;
    ++manager.readyPlayersCount;
    app().log().Info("Ready players: " + std::to_string(manager.readyPlayersCount));
    // Counted ready already: taking him out does not lower the target too.
    TakeOut(seat);
  }
}

// Waits at least one interval even when everybody is ready. The target is read again each round,
// because setPlayerDisconnected lowers it when a player leaves during the wait.
engine::Routine OnlineTurnController::WaitForPlayers() {
  const auto& manager = GameManager::Instance();
  do {
    app().log().Info("Waiting for players " + std::to_string(manager.readyPlayersCount) + " - " +
                     std::to_string(requiredToStart));
    co_await engine::WaitSeconds(kReadyPollSeconds);
  } while (manager.readyPlayersCount < requiredToStart);
  // Set even when the finish window is already open. Until then TakeOut starts no turn for the
  // next seat, so the first one begins here.
  AllPlayersReady = true;
  if (!FinishWindowActive) SetTurn();
}

void OnlineTurnController::ReportMatchStart() {
  MatchObserver* observer = CurrentMatchObserver();
  if (!observer) return;
  const auto& manager = GameManager::Instance();
  observer->OnMatchStart(DescribeMatchStart(ToString(manager.type), ToString(manager.mode),
                                            playerObjects, currentPlayerIndex()));
}

}  // namespace zelmora
