#include "referee/match_referee.h"

#include <fmt/format.h>

#include "rules/bot_script.h"
#include "rules/match_events.h"

namespace zelmora::referee {
namespace {

using services::RefereeVerdict;
using services::RoomErrorCode;

// Seeds of successive rooms, far apart (splitmix64).
uint64_t RoomSeed(uint64_t seed, uint64_t index) {
  uint64_t z = seed + (index + 1) * 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::string JoinValues(const std::vector<int>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(values[i]);
  }
  return out;
}

}  // namespace

MatchReferee::MatchReferee(uint64_t seed, DiceStats& stats) : seed_(seed), stats_(stats) {}

MatchReferee::RoomMatch& MatchReferee::MatchOf(const std::string& room, services::RoomKind kind) {
  auto it = rooms_.find(room);
  if (it == rooms_.end())
    it = rooms_
             .emplace(room,
                      std::make_unique<RoomMatch>(RoomSeed(seed_, rooms_made_++), kind, stats_))
             .first;
  return *it->second;
}

void MatchReferee::OnCreate(const std::string& room, services::RoomKind kind,
                            services::RoomProperties& properties) {
  rooms_.erase(room);
  RoomMatch& match = MatchOf(room, kind);
  auto script = properties.find("bt");
  if (script == properties.end() || !script->second.IsText()) return;
  // The creator's think times stay; the dice are the server's. A script the
  // devices would refuse is left for them to refuse.
  const std::string& text = script->second.AsText();
  if (!ParseBotScript(text).script) return;
  const std::string delays = text.substr(text.find(';'));
  script->second = JoinValues(match.dice.ScriptValues()) + delays;
}

RefereeVerdict MatchReferee::OnEvent(const services::Room& room, int /*sender_actor*/, uint8_t code,
                                     const services::EventPayload& payload, int64_t /*now_ms*/) {
  if (code != kRollRequestCode) return RefereeVerdict::Relay();
  // A roll request names its seat; the server rolls that seat's die and
  // the room keeps the roll like any other.
  const Decoded<int> seat = DecodeRollRequest(payload);
  if (!seat || *seat >= room.max_players())
    return RefereeVerdict::Refuse(
        RoomErrorCode::RuleRefused,
        fmt::format("roll request: {} ({})", RefusalName(Refusal::SeatOutOfRange),
                    seat ? "seat " + std::to_string(*seat) : seat.error));
  RoomMatch& match = MatchOf(room.name(), room.kind());
  const uint8_t roll = Code(EnumGame::DiceRoll);
  return RefereeVerdict::Replace(roll, EncodeDiceRoll({match.dice.Roll(*seat), *seat}),
                                 IsCachedEvent(roll));
}

void MatchReferee::OnRemoved(const std::string& room) {
  rooms_.erase(room);
}

}  // namespace zelmora::referee
