#pragma once
// What a player is told about an event the match applied: a roll that has
// no move, a third six that ends the turn, a capture or a pawn home that
// gives another roll, a turn whose time ran out; and the last rolls of each
// seat. Both come from the applied event and its effects alone, so every
// board and every match kind says the same.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/match_state.h"

namespace zelmora {

enum class NewsKind : uint8_t { NoMove, ThirdSix, CaptureRollsAgain, HomeRollsAgain, TimedOut };

struct MatchNews {
  NewsKind kind = NewsKind::NoMove;
  int seat = 0;   // the match seat it is about
  int value = 0;  // the roll, for NoMove

  friend bool operator==(const MatchNews&, const MatchNews&) = default;
};

// The news of `event`, which `after` accepted with `result`; nothing for an
// event worth no message (a plain roll or move, a finish, a departure).
std::optional<MatchNews> NewsOf(const MatchEvent& event, const ApplyResult& result,
                                const MatchState& after);

// The message for `news` about the seat called `name`, e.g. "Asha rolled 3:
// no move".
std::string NewsText(const MatchNews& news, std::string_view name);

// The last rolls of each match seat, oldest first.
class RollHistory {
 public:
  static constexpr size_t kKept = 5;
  static constexpr int kSeats = 4;

  // Notes the roll of an accepted RollEvent; other events change nothing.
  void Note(const MatchEvent& event, const ApplyResult& result);
  std::vector<int> Of(int seat) const;

 private:
  std::array<std::deque<int>, kSeats> rolls_;
};

// The rolls as a short line, e.g. "6 3 1"; empty for none.
std::string RollHistoryText(std::span<const int> rolls);

}  // namespace zelmora
