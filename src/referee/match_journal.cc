/*
 * Collects a match's events as JSON Lines text in memory and writes them to a file in a single
 * append. Begin hands out one MatchLines per match: Started writes the header and the first turn,
 * Applied adds lines for an event and its effects, and the destructor closes a match that started
 * but never ended. Times are counted from the start, so Started has to come before Applied. A
 * MatchLines refers to its MatchJournal until it is destroyed, so the journal must outlive it.
 */
#include "referee/match_journal.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace zelmora::referee {
namespace {

// Kinds other than Private and Computer, Plain included, are written as OnlineRandom.
const char* TypeOf(services::RoomKind kind) {
  switch (kind) {
    case services::RoomKind::Private:
      return "Private";
    case services::RoomKind::Computer:
      return "VsComputer";
    default:
      return "OnlineRandom";
  }
}

// The result brings its own surrounding quotes, and quotes or backslashes inside an id come out
// escaped, so an id cannot break its line. The text has to be valid UTF-8, as dump() requires.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump();
}

// One match's lines, in the order its events were applied.
class MatchLines : public RoomMatchLog {
 public:
  MatchLines(MatchJournal& journal, services::RoomKind kind, uint64_t seed)
      : journal_(journal), kind_(kind), seed_(seed) {}
  ~MatchLines() override {
    // A match that never started has no header to write, and one that ended was appended by
    // Applied.
    if (!started_ || ended_) return;
    // No clock is passed in here, so the line takes the time of the last event.
    Line(last_ms_, "\"ev\":\"abandoned\"");
    journal_.Append(start_ms_, lines_);
  }

  void Started(const MatchState& state, int64_t now_ms) override {
    started_ = true;
    start_ms_ = last_ms_ = now_ms;
    std::string seats, paths;
    std::vector<int> safe;
    const Board& board = state.board();
    for (const MatchSeat& seat : state.seats()) {
      // One condition guards both lists: seats is empty only before the first seat, so both get
      // their commas together.
      if (!seats.empty()) seats += ',', paths += ',';
      seats += "{\"id\":" + Quoted(seat.id) + ",\"name\":" + Quoted(seat.id) + "}";
      // The path is looked up by the seat's place on the board, while the list itself stays in
      // match seat order.
      const auto path = board.path(seat.boardSeat);
      paths += fmt::format("[{}]", fmt::join(path, ","));
      for (SquareId square : path)
        if (board.square(square).safe) safe.push_back(square);
    }
    // A safe square on several paths was collected once per path. unique only drops neighbours,
    // hence the sort: 5,9,5 becomes 5,5,9 and then 5,9.
    std::sort(safe.begin(), safe.end());
    safe.erase(std::unique(safe.begin(), safe.end()), safe.end());
    Line(now_ms, fmt::format("\"ev\":\"match\",\"type\":\"{}\",\"mode\":\"{}\",\"seed\":{},"
                             "\"seats\":[{}],\"first\":{},\"paths\":[{}],\"safe\":[{}]",
                             TypeOf(kind_), board.kind() == BoardKind::Mini ? "Mini" : "Classic",
                             seed_, seats, state.current(), paths, fmt::join(safe, ",")));
    // Applied writes a turn only when an event names the next seat, so the first turn is written
    // here.
    Turn(state.current(), now_ms);
  }

  void Applied(const MatchEvent& event, const ApplyResult& result, const MatchState& state,
               int64_t now_ms) override {
    if (ended_) return;  // written already
    last_ms_ = now_ms;
    const MatchEffects& effects = result.effects;
    if (const auto* roll = std::get_if<RollEvent>(&event)) {
      // Kept for the turn end, a later event whose reason depends on what this roll did.
      last_roll_ = effects;
      Line(now_ms,
           fmt::format("\"ev\":\"roll\",\"seat\":{},\"value\":{}", roll->seat, roll->value));
    } else if (const auto* move = std::get_if<MoveEvent>(&event)) {
      // The state already holds the move, so this is where the pawn landed and the origin is
      // counted back: landing on 9 with a 4 gives from 5. Index 0 is written as coming from -1,
      // off the path.
      const int to = state.PathIndex(move->seat, move->pawn);
      const int from = to == 0 ? -1 : to - move->value;
      Line(now_ms, fmt::format("\"ev\":\"move\",\"seat\":{},\"pawn\":{},\"from\":{},\"to\":{}",
                               move->seat, move->pawn, from, to));
      for (const PawnId& captured : effects.captured)
        Line(now_ms, fmt::format("\"ev\":\"capture\",\"seat\":{},\"pawn\":{},\"by\":{}",
                                 captured.seat, captured.pawn, move->seat));
    } else if (const auto* end = std::get_if<TurnEndEvent>(&event)) {
      // What the roll did outranks the clock: a timed-out turn whose roll had no move reads
      // "no-move", and "timeout" is left for turns the roll does not explain. A forfeit comes
      // before a missing move.
      const char* reason = end->timedOut && !last_roll_.noMove && !last_roll_.forfeitsTurn
                               ? "timeout"
                           : last_roll_.forfeitsTurn ? "third-six"
                           : last_roll_.noMove       ? "no-move"
                                                     : "landed";
      // Cleared so the next turn end cannot inherit this roll if no new roll comes before it.
      last_roll_ = {};
      Line(now_ms, fmt::format("\"ev\":\"pass\",\"seat\":{},\"reason\":\"{}\"", end->seat, reason));
    } else if (const auto* finish = std::get_if<FinishEvent>(&event)) {
      // Places count from 0 in the effects and from 1 in the journal.
      Line(now_ms, fmt::format("\"ev\":\"finish\",\"seat\":{},\"place\":{}", finish->seat,
                               effects.place + 1));
    } else if (const auto* leave = std::get_if<LeaveEvent>(&event)) {
      Line(now_ms, fmt::format("\"ev\":\"leave\",\"seat\":{}", leave->seat));
    }
    if (effects.nextSeat) Turn(*effects.nextSeat, now_ms);
    if (!ended_ && state.PlayingCount() < 2) {
      ended_ = true;
      std::vector<int> order = state.finishingOrder();
      // Seats still playing go after the finishers: finishers 2,0 with seat 1 left over give
      // 2,0,1.
      for (int seat = 0; seat < state.seatCount(); ++seat)
        if (state.Playing(seat)) order.push_back(seat);
      Line(now_ms, fmt::format("\"ev\":\"end\",\"order\":[{}]", fmt::join(order, ",")));
      // ended_ is set by now, so neither a later event nor the destructor writes the match again.
      journal_.Append(start_ms_, lines_);
    }
  }

 private:
  void Turn(int seat, int64_t now_ms) {
    Line(now_ms, fmt::format("\"ev\":\"turn\",\"seat\":{}", seat));
  }
  // Wraps a body given without braces and adds the time: an event at 61500 in a match started at
  // 60000 gets "t":1.500. A clock that stepped back gives 0, not a negative time.
  void Line(int64_t now_ms, const std::string& body) {
    if (truncated_) return;
    const double t = static_cast<double>(now_ms - start_ms_) / 1000.0;
    const std::string line = fmt::format("{{{},\"t\":{:.3f}}}\n", body, std::max(0.0, t));
    // The first line that does not fit closes the log for good; later lines are dropped even if
    // they are short, the end line included. The note itself may pass the limit slightly.
    if (lines_.size() + line.size() > MatchJournal::kMostBytesPerMatch) {
      truncated_ = true;
      lines_ += fmt::format("{{\"ev\":\"truncated\",\"t\":{:.3f}}}\n", std::max(0.0, t));
      return;
    }
    lines_ += line;
  }

  MatchJournal& journal_;
  services::RoomKind kind_;
  uint64_t seed_;
  bool started_ = false;
  bool ended_ = false;
  bool truncated_ = false;
  int64_t start_ms_ = 0;
  int64_t last_ms_ = 0;
  MatchEffects last_roll_;
  std::string lines_;
};

}  // namespace

MatchJournal::MatchJournal(std::string dir, services::LogSink log)
    : dir_(std::move(dir)), log_(std::move(log)) {
  // The error_code overload reports instead of throwing. A failure leaves the journal usable, and
  // appends that then fail are logged one by one.
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec)
    services::Log(log_, services::LogSeverity::Error,
                  fmt::format("match journal: cannot make \"{}\": {}", dir_, ec.message()));
}

std::unique_ptr<RoomMatchLog> MatchJournal::Begin(const std::string& /*room*/,
                                                  services::RoomKind kind, uint64_t seed) {
  return std::make_unique<MatchLines>(*this, kind, seed);
}

std::string MatchJournal::FileFor(int64_t ms) const {
  // floor picks the day that contains the moment, in UTC: 86399999 falls on 1970-01-01 and
  // 86400000 on 1970-01-02.
  const auto day = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
  const std::chrono::year_month_day date{day};
  return fmt::format("{}/matches-{:04}-{:02}-{:02}.jsonl", dir_, static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

void MatchJournal::Append(int64_t start_ms, const std::string& lines) {
  const std::string path = FileFor(start_ms);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << lines;
  // Flushed before the check so that a write error still held in the buffer shows up. The same
  // check catches a file that did not open.
  out.flush();
  if (!out) {
    services::Log(log_, services::LogSeverity::Error,
                  fmt::format("match journal: writing \"{}\" failed", path));
    return;
  }
  ++matches_written_;
}

}  // namespace zelmora::referee
