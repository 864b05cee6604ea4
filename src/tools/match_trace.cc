/*
 * Follows a match through the observer callbacks and holds it against a MatchState of its own.
 * OnMatchStart builds that state; later reports are applied to it or compared with it, and
 * differences are recorded as text while the match goes on. Each callback then writes its line, if
 * lines are kept, whether or not the check agreed. Before a match start there is no state, so the
 * checks are skipped but rolls are still counted.
 */
#include "tools/match_trace.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zelmora {

namespace {

// dump() adds the surrounding quotes and escapes the content, so a quote or backslash in a name
// cannot break the line. It throws on invalid UTF-8.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump();
}

// The match state of a match that starts as `match` tells: each seat on
// the board seat whose path it walks.
MatchState StartOf(const MatchStartInfo& match) {
  MatchSetup setup;
  setup.board = match.mode == "Mini" ? BoardKind::Mini : BoardKind::Classic;
  setup.turnOrder = TurnOrder::Strict;
  setup.firstSeat = match.first;
  const Board& board = StandardBoard(setup.board);
  for (size_t seat = 0; seat < match.seats.size(); ++seat) {
    // The seat's own number is the fallback when it has no path or its first square is the start
    // of no board seat.
    int boardSeat = static_cast<int>(seat);
    for (int s = 0; s < Board::kSeats && seat < match.paths.size(); ++s)
      if (!match.paths[seat].empty() && board.SquareAt(s, 0) == match.paths[seat][0]) boardSeat = s;
    setup.seats.push_back({match.seats[seat].id, SeatKind::Human, boardSeat});
  }
  return MatchState(setup);
}

}  // namespace

void MatchTrace::Disagree(std::string what) {
  // Uses the same clock and three decimals as the trace lines, so an entry can be matched to the
  // line with that "t".
  disagreements_.push_back(fmt::format("{:.3f}: {}", clock_.time(), what));
}

ApplyResult MatchTrace::Check(const MatchEvent& event, const char* what) {
  if (!match_) return {};
  const ApplyResult result = match_->Apply(event);
  if (!result.accepted())
    Disagree(fmt::format("{} refused: {}", what, RefusalName(result.refusal)));
  return result;
}

void MatchTrace::OnMatchStart(const MatchStartInfo& match) {
  // A further start replaces the match state, while the roll count and the disagreements carry on.
  match_.emplace(StartOf(match));
  if (!out_) return;
  std::string seats;
  for (const MatchSeatInfo& seat : match.seats) {
    if (!seats.empty()) seats += ',';
    seats += "{\"id\":" + Quoted(seat.id) + ",\"name\":" + Quoted(seat.name) + "}";
  }
  std::string paths;
  for (const auto& path : match.paths) {
    if (!paths.empty()) paths += ',';
    paths += fmt::format("[{}]", fmt::join(path, ","));
  }
  Line(
      "\"ev\":\"match\",\"type\":{},\"mode\":{},\"seed\":{},\"seats\":[{}],\"first\":{},"
      "\"paths\":[{}],\"safe\":[{}]",
      Quoted(match.type), Quoted(match.mode), seed_, seats, match.first, paths,
      fmt::join(match.safe, ","));
}

void MatchTrace::OnTurn(int seat) {
  // Only compared, not applied: the state changes its current seat through the finishes and passes
  // it is given.
  if (match_ && match_->current() != seat)
    Disagree(fmt::format("turn of seat {}, the match state has seat {}", seat, match_->current()));
  Line("\"ev\":\"turn\",\"seat\":{}", seat);
}

void MatchTrace::OnRoll(int seat, int value) {
  ++rolls_;
  Check(RollEvent{seat, value}, "roll");
  Line("\"ev\":\"roll\",\"seat\":{},\"value\":{}", seat, value);
}

void MatchTrace::OnMove(int seat, int pawn, int from, int to) {
  // A negative start means the pawn was not yet on its path, which takes a 6; otherwise the
  // distance is the die value, so 3 to 7 is checked as a 4. The effects are kept for the capture
  // reports that follow.
  lastMove_ = Check(MoveEvent{seat, pawn, from < 0 ? 6 : to - from}, "move").effects;
  // A seat that is no longer playing after the move is left out of the position check.
  if (match_ && match_->Playing(seat) && match_->PathIndex(seat, pawn) != to)
    Disagree(fmt::format("move of pawn {} of seat {} to {}, the match state has {}", pawn, seat, to,
                         match_->PathIndex(seat, pawn)));
  Line("\"ev\":\"move\",\"seat\":{},\"pawn\":{},\"from\":{},\"to\":{}", seat, pawn, from, to);
}

void MatchTrace::OnCapture(int seat, int pawn, int bySeat) {
  const auto& captured = lastMove_.captured;
  // Captures are looked up in the most recent move, so they must be reported before the next one.
  // The capturing seat is written to the line but not compared.
  if (match_ && std::find(captured.begin(), captured.end(), PawnId{seat, pawn}) == captured.end())
    Disagree(fmt::format("capture of pawn {} of seat {}, not in the last move", pawn, seat));
  Line("\"ev\":\"capture\",\"seat\":{},\"pawn\":{},\"by\":{}", seat, pawn, bySeat);
}

void MatchTrace::OnFinish(int seat, int place) {
  Check(FinishEvent{seat}, "finish");
  Line("\"ev\":\"finish\",\"seat\":{},\"place\":{}", seat, place);
}

void MatchTrace::OnPass(int seat, PassReason reason) {
  // A finish already handed the turn on.
  if (!match_ || match_->Playing(seat))
    Check(TurnEndEvent{seat, reason == PassReason::Timeout}, "pass");
  Line("\"ev\":\"pass\",\"seat\":{},\"reason\":\"{}\"", seat, ToString(reason));
}

void MatchTrace::OnEnd(const std::vector<int>& order) {
  if (match_) {
    const std::vector<int>& places = match_->finishingOrder();
    // The reported order is cut to the number of places the state knows: 2, 0, 3, 1 agrees with a
    // state holding 2, 0, 3. A shorter report leaves the lengths unequal and counts as a
    // difference.
    if (!std::equal(places.begin(), places.end(), order.begin(),
                    order.begin() + std::min(order.size(), places.size())))
      Disagree("end order differs from the match state's finishing order");
  }
  ended_ = true;
  order_ = order;
  Line("\"ev\":\"end\",\"order\":[{}]", fmt::join(order, ","));
}

}  // namespace zelmora
