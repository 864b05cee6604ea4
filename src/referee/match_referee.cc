/*
 * Keeps one Kept per room, with its match, its dice and the record told to the outcomes. An event
 * goes through OnEvent to Judge, which starts the match at the first sign of it, applies the event
 * and picks the verdict; Report then passes on new places and the end. due_ mirrors each Kept's
 * due time, so code that changes a match has to call Reschedule afterwards. OnTick works through
 * due_ to pass silent seats. Forget is the one way out of rooms_, and reports a match still under
 * way as abandoned first.
 */
#include "referee/match_referee.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "rules/bot_script.h"
#include "rules/computer_level.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"

namespace zelmora::referee {
namespace {

using services::RefereeVerdict;
using services::RoomErrorCode;

// Stands for no pass due. A room with this time has no entry in due_, and NextDueMs returns it
// when nothing waits.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Seeds of successive rooms, far apart (splitmix64).
uint64_t RoomSeed(uint64_t seed, uint64_t index) {
  // index + 1 keeps seed 0 with index 0 from mixing a plain zero, which would come out as zero.
  // The unsigned arithmetic wraps by definition.
  uint64_t z = seed + (index + 1) * 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// 6, 1 and 3 give "6,1,3"; an empty list gives an empty text.
std::string JoinValues(const std::vector<int>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

bool IsMatchKind(services::RoomKind kind) {
  return kind != services::RoomKind::Plain;
}

// Events that say a match is starting on a device.
bool IsStartEvent(uint8_t code) {
  return code == Code(EnumRoomEvent::StartGame) || code == Code(EnumRoomEvent::BeginPrivateGame) ||
         code == Code(EnumRoomEvent::ReadyToPlay) || code == kGameStartMarkerCode;
}

// The events the referee checks, by name for its refusals.
const char* MatchEventName(uint8_t code) {
  switch (code) {
    case kRollRequestCode:
      return "roll request";
    case Code(EnumGame::DiceRoll):
      return "dice roll";
    case Code(EnumGame::PawnMove):
      return "pawn move";
    case Code(EnumGame::PawnRemove):
      return "pawn return";
    case Code(EnumRoomEvent::NextPlayerTurn):
      return "turn end";
    case Code(EnumRoomEvent::FinishedGame):
      return "finish";
    default:
      // Null doubles as the sign that an event is not checked, which OnEvent and Judge test for.
      return nullptr;
  }
}

// Needs a code that MatchEventName knows, since a null name cannot be formatted. Judge relays
// unnamed events before it reaches any refusal.
RefereeVerdict Refused(uint8_t code, std::string_view why) {
  return RefereeVerdict::Refuse(RoomErrorCode::RuleRefused,
                                fmt::format("{}: {}", MatchEventName(code), why));
}

RefereeVerdict Refused(uint8_t code, Refusal refusal) {
  return Refused(code, RefusalName(refusal));
}

// The room event as a match event of `match`, or why it does not decode.
template <class T, class Make>
Decoded<MatchEvent> As(const Decoded<T>& decoded, Make make) {
  // The decoder's own error is handed on, so a refusal can say what was wrong with the payload.
  if (!decoded) return {std::nullopt, decoded.error};
  return {make(*decoded), {}};
}

// Brings the payloads the referee checks into the one event type RoomMatch::Apply takes. Seats and
// values are passed on as the device sent them, without a range check here.
Decoded<MatchEvent> ToMatchEvent(uint8_t code, const services::EventPayload& payload,
                                 const MatchState& match) {
  switch (code) {
    case Code(EnumGame::DiceRoll):
      return As(DecodeDiceRoll(payload), [](const DiceRollEvent& e) {
        return RollEvent{e.seat, e.value};
      });
    case Code(EnumGame::PawnMove):
      return As(DecodePawnMove(payload), [](const PawnMoveEvent& e) {
        return MoveEvent{e.seat, e.pawn, e.value};
      });
    case Code(EnumGame::PawnRemove):
      return As(DecodePawnRemove(payload), [](const PawnRemoveEvent& e) {
        return ReturnPawnEvent{e.seat, e.pawn};
      });
    case Code(EnumRoomEvent::NextPlayerTurn):
      return As(DecodeNextPlayerTurn(payload), [](int seat) { return TurnEndEvent{seat}; });
    case Code(EnumRoomEvent::FinishedGame):
      // A finish names a player id where the other events carry a seat, so the match is needed to
      // look the seat up.
      return As(DecodeFinishedGame(payload),
                [&](const std::string& id) { return FinishEvent{match.SeatOf(id)}; });
    default:
      return {std::nullopt, "not a match event"};
  }
}

}  // namespace

MatchReferee::MatchReferee(uint64_t seed, DiceStats& stats, RefereeSettings settings)
    : seed_(seed), stats_(stats), settings_(settings) {}

// Returns the room's entry, making it if there is none; kind counts only when it is made.
// rooms_made_ goes up with each new entry, so a room name used again gets new dice. The reference
// stays valid while other rooms come and go, as std::map does not move its elements.
MatchReferee::Kept& MatchReferee::KeptOf(const std::string& room, services::RoomKind kind) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) {
    const uint64_t seed = RoomSeed(seed_, rooms_made_++);
    Kept kept{std::make_unique<RoomMatch>(seed, kind, stats_, settings_.clock), {}, seed};
    kept.record.room = room;
    kept.record.kind = kind;
    it = rooms_.emplace(room, std::move(kept)).first;
  }
  return it->second;
}

const RoomMatch* MatchReferee::MatchOf(const std::string& room) const {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? nullptr : it->second.match.get();
}

// An unknown room is ignored. The loss is reported first because it reads the record that the
// erase destroys; a match already reported lost is no longer under way and is not reported twice.
void MatchReferee::Forget(const std::string& room) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return;
  if (UnderWay(it->second)) MatchAbandoned(it->second);
  // OnTick skips unknown rooms without erasing their entries, so one left behind here would hold
  // NextDueMs at its time.
  if (it->second.due != kNever) due_.erase({it->second.due, room});
  rooms_.erase(it);
}

// The old time is part of the key in due_, so it is erased before kept.due changes. A pass moved
// from 5000 to 8000 removes {5000, room} and files {8000, room}.
void MatchReferee::Reschedule(const std::string& room, Kept& kept) {
  const int64_t due = kept.match->PassDueMs();
  if (due == kept.due) return;
  if (kept.due != kNever) due_.erase({kept.due, room});
  if (due != kNever) due_.emplace(due, room);
  kept.due = due;
}

void MatchReferee::OnCreate(const std::string& room, services::RoomKind kind,
                            services::RoomProperties& properties) {
  // A name can come back, so whatever was kept under it goes first and the new room starts with
  // fresh dice.
  Forget(room);
  Kept& kept = KeptOf(room, kind);
  auto script = properties.find("bt");
  if (script == properties.end() || !script->second.IsText()) return;
  // The creator's think times stay; the dice are the server's. A script the
  // devices would refuse is left for them to refuse.
  const std::string& text = script->second.AsText();
  if (!ParseBotScript(text).script) return;
  // The text from the first ';' on is kept, separator included, and what stands before it is
  // replaced: drawn values 5 and 4 put "5,4" in front of the same delays.
  const std::string delays = text.substr(text.find(';'));
  script->second = JoinValues(kept.match->dice().ScriptValues()) + delays;
}

// Gathers the facts from the room as it is at this moment, starts the match and fills the record.
// The record must be complete before MatchStarted, since the stakes are worked out from its
// properties, accounts and reference.
void MatchReferee::StartMatch(const services::Room& room, Kept& kept, int64_t now_ms) {
  RoomMatch& match = *kept.match;
  MatchFacts facts;
  const auto& properties = room.properties();
  // A missing key and a value that is not text both read as empty. The view points into the room's
  // properties and copies nothing.
  auto text = [&](const char* key) {
    auto it = properties.find(key);
    return it != properties.end() && it->second.IsText() ? std::string_view(it->second.AsText())
                                                         : std::string_view();
  };
  // Private rooms name their board in "gameMode", other kinds in the filter "m".
  facts.board = room.kind() == services::RoomKind::Private ? OnlineBoardOf(text("gameMode"))
                                                           : OnlineBoardOfFilter(text("m"));
  for (const services::RoomMember& m : room.members())
    if (!m.player.is_inactive) facts.ids.push_back(m.player.nickname);
  // Computer seats were noted from earlier AddBotWithData events and follow the members.
  for (const std::string& id : match.computerSeats()) facts.ids.push_back(id);
  if (auto first = properties.find("fp"); first != properties.end() && first->second.IsInt())
    facts.firstSeat = first->second.AsInt();
  // A script that is absent or does not parse leaves the default one in the facts.
  if (ParsedBotScript parsed = ParseBotScript(text("bt")); parsed.script)
    facts.script = std::move(*parsed.script);
  // Only a computer match's one player chooses how its computer seats play;
  // in any other room they play as every device plays them.
  if (room.kind() == services::RoomKind::Computer)
    facts.script.level = ComputerLevelOrNormal(text(kComputerLevelKey));
  // Set before Start, so the log is in place when the match begins.
  if (journal_) match.SetLog(journal_->Begin(room.name(), room.kind(), kept.seed));
  match.Start(std::move(facts), now_ms);
  kept.record.properties = properties;
  // Room r1 started at 5000 with seed 255 gives "room r1 match 5000 00000000000000ff".
  kept.record.reference = fmt::format("room {} match {} {:016x}", room.name(), now_ms, kept.seed);
  kept.record.seats = match.state()->seats();
  kept.record.accounts.clear();
  // One account is pushed per seat, empty when none is found, so accounts[i] always belongs to
  // seats[i]. PrizeOf and RefundsOf index both lists by seat.
  for (const MatchSeat& seat : kept.record.seats) {
    std::string account;
    if (seat.kind == SeatKind::Human)
      for (const services::RoomMember& m : room.members())
        if (m.player.nickname == seat.id) account = m.player.user_id;
    kept.record.accounts.push_back(std::move(account));
  }
  // Comes before Report so the outcomes hear of the start ahead of any place.
  MatchStarted(kept);
  Report(kept);
}

RefereeVerdict MatchReferee::OnEvent(const services::Room& room, int sender_actor, uint8_t code,
                                     const services::EventPayload& payload, int64_t now_ms) {
  const char* name = MatchEventName(code);
  // Events the referee has no interest in leave before KeptOf, so they neither make an entry nor
  // use up a seed.
  if (!name && !IsStartEvent(code) && code != Code(EnumRoomEvent::AddBotWithData))
    return RefereeVerdict::Relay();
  Kept& kept = KeptOf(room.name(), room.kind());
  RefereeVerdict verdict = Judge(room, kept, sender_actor, code, payload, now_ms);
  // Needed after a refusal too: Judge may have started the match before it refused the event.
  Reschedule(room.name(), kept);
  return verdict;
}

// The order of the checks matters: computer seats are noted first, then the match may start, then
// roll requests are answered, and only then are device events decoded and applied.
RefereeVerdict MatchReferee::Judge(const services::Room& room, Kept& kept, int sender_actor,
                                   uint8_t code, const services::EventPayload& payload,
                                   int64_t now_ms) {
  const char* name = MatchEventName(code);
  RoomMatch& match = *kept.match;

  if (code == Code(EnumRoomEvent::AddBotWithData)) {
    // An event that does not decode is relayed as well; it just adds no computer seat.
    if (const auto bot = DecodeAddBot(payload)) match.NoteComputerSeat(bot->id);
    return RefereeVerdict::Relay();
  }
  // The match starts with the first sign of it, from any device.
  if (IsMatchKind(room.kind()) && !match.started()) StartMatch(room, kept, now_ms);
  if (!name) return RefereeVerdict::Relay();

  const uint8_t roll = Code(EnumGame::DiceRoll);
  // The sender may not be found among the members; the match then sees an empty id.
  const services::RoomMember* member = room.FindByActor(sender_actor);
  const EventSender sender = EventSender::Remote(member ? member->player.nickname : std::string(),
                                                 sender_actor == room.master_actor());
  if (code == kRollRequestCode) {
    // A roll request names its seat; the server rolls that seat's die and
    // the room keeps the roll like any other.
    const Decoded<int> seat = DecodeRollRequest(payload);
    // Checked against the room's size, not the match's seats, because a plain room has no match to
    // ask.
    if (!seat || *seat < 0 || *seat >= room.max_players())
      return Refused(code, fmt::format("{} ({})", RefusalName(Refusal::SeatOutOfRange),
                                       seat ? "seat " + std::to_string(*seat) : seat.error));
    // Outside a match (a plain room) the die rolls unchecked.
    if (!match.started())
      return RefereeVerdict::Replace(roll, EncodeDiceRoll({match.dice().Roll(*seat), *seat}),
                                     IsCachedEvent(roll));
    const RoomMatch::Rolled rolled = match.RollFor(*seat, sender, now_ms);
    if (rolled.refusal != Refusal::None) return Refused(code, rolled.refusal);
    Report(kept);
    // The request itself is not passed on: a DiceRoll with the server's value takes its place.
    return RefereeVerdict::Replace(roll, EncodeDiceRoll({rolled.value, *seat}),
                                   IsCachedEvent(roll));
  }
  // In a room without a match, moves, turn ends and a device's own dice are relayed unchecked.
  if (!match.started()) return RefereeVerdict::Relay();
  if (code == roll && settings_.refuse_device_dice)
    return Refused(code, "a value the device chose; the server rolls on a roll request");
  const Decoded<MatchEvent> event = ToMatchEvent(code, payload, *match.state());
  if (!event) return Refused(code, fmt::format("does not decode ({})", event.error));
  const int seat = std::visit([](const auto& e) { return e.seat; }, *event);
  // The seat comes from the device, so its range is checked before seat() reads it. A seat out of
  // range counts as no pass of another, and the event still goes to Apply.
  const bool othersPass = std::holds_alternative<TurnEndEvent>(*event) && seat >= 0 &&
                          seat < match.state()->seatCount() &&
                          match.state()->seat(seat).id != sender.id;
  const RoomMatch::Applied applied = match.Apply(*event, sender, now_ms);
  switch (applied.outcome) {
    case RoomMatch::Outcome::Accepted:
      Report(kept);
      // The master's pass of another's turn reaches his own device too: it
      // waits for the server's word, since the seat's roll may come first.
      if (othersPass) return RefereeVerdict::Replace(code, payload, IsCachedEvent(code));
      return RefereeVerdict::Relay();
    case RoomMatch::Outcome::Repeated:
      // A repeat changes nothing in the match, so it is neither relayed again nor answered with a
      // refusal.
      return RefereeVerdict::Drop();
    case RoomMatch::Outcome::Refused:
      break;
  }
  return Refused(code, applied.refusal);
}

void MatchReferee::OnPresence(const services::Room& room, const services::RoomPlayer& player,
                              services::PresenceChange change, int64_t now_ms) {
  // Rooms without a started match are skipped and no entry is made for them. Who is present when
  // the match starts is read from the members in StartMatch.
  auto it = rooms_.find(room.name());
  if (it == rooms_.end() || !it->second.match->started()) return;
  it->second.match->Presence(player.nickname, change == services::PresenceChange::Away,
                             change == services::PresenceChange::Gone, now_ms);
  Report(it->second);
  // A seat that went away or left can change when the next pass is due.
  Reschedule(it->first, it->second);
}

std::vector<services::RefereeAnnouncement> MatchReferee::OnTick(int64_t now_ms) {
  std::vector<services::RefereeAnnouncement> out;
  std::vector<std::string> due;
  // The names are copied out first because Reschedule erases from and adds to due_ during the loop
  // below. The set is ordered by time, so the scan stops at the first later one: with 100, 200 and
  // 300 filed, a tick at 200 takes two.
  for (auto it = due_.begin(); it != due_.end() && it->first <= now_ms; ++it)
    due.push_back(it->second);
  for (const std::string& name : due) {
    auto it = rooms_.find(name);
    if (it == rooms_.end()) continue;
    Kept& kept = it->second;
    const std::optional<int> passed = kept.match->PassIfDue(now_ms);
    // When the match does not pass after all, nothing is announced, but the room is still filed
    // under its current due time.
    if (passed) {
      const uint8_t code = Code(EnumRoomEvent::NextPlayerTurn);
      out.push_back({name, code, EncodeNextPlayerTurn(*passed), IsCachedEvent(code)});
      Report(kept);
    }
    Reschedule(name, kept);
  }
  return out;
}

int64_t MatchReferee::NextDueMs() const {
  // Pairs sort by time first, so the first entry is the earliest.
  return due_.empty() ? kNever : due_.begin()->first;
}

void MatchReferee::OnRemoved(const std::string& room) {
  Forget(room);
}

// Reports the loss but keeps the entry, marked lost, until the room is removed or made anew.
void MatchReferee::OnMatchLost(const std::string& room) {
  auto it = rooms_.find(room);
  if (it != rooms_.end() && UnderWay(it->second)) MatchAbandoned(it->second);
}

// Seats are refreshed first so the outcomes see who has left. Places go before the end, because
// settling the end closes stakes still open without paying them.
void MatchReferee::Report(Kept& kept) {
  RoomMatch& match = *kept.match;
  if (kept.lost) return;
  if (match.state()) kept.record.seats = match.state()->seats();
  for (int seat : match.TakeNewPlaces()) {
    // Pushed before the call so that places[place] == seat holds for the listener: with places 2
    // known and seat 0 new, seat 0 gets place 1.
    kept.record.places.push_back(seat);
    PlaceDecided(kept, seat, static_cast<int>(kept.record.places.size()) - 1);
  }
  if (match.TakeEnded()) MatchEnded(kept);
}

void MatchReferee::MatchStarted(const Kept& kept) {
  if (outcomes_) outcomes_->MatchStarted(kept.record);
}

void MatchReferee::PlaceDecided(const Kept& kept, int seat, int place) {
  if (outcomes_) outcomes_->PlaceDecided(kept.record, seat, place);
}

void MatchReferee::MatchEnded(const Kept& kept) {
  if (outcomes_) outcomes_->MatchEnded(kept.record);
}

void MatchReferee::MatchAbandoned(Kept& kept) {
  // Set even when nobody listens; from here on Report returns at once. The seats are refreshed
  // below because refunds depend on who is already out.
  kept.lost = true;
  if (kept.match->state()) kept.record.seats = kept.match->state()->seats();
  if (outcomes_) outcomes_->MatchAbandoned(kept.record);
}

}  // namespace zelmora::referee
