#pragma once
// The journal of refereed matches: each match the server referees, written
// in the simulator's JSON Lines trace format (the same header and events;
// "t" in seconds from the match's start), so any match can be replayed and
// checked offline. A match's lines are kept until it ends (or is lost with
// its room, closed by an "abandoned" line) and then appended in one piece to
// the file of the day it started, DIR/matches-YYYY-MM-DD.jsonl (UTC), so
// matches never interleave. Two events the simulator has no need of are
// added: {"ev":"leave","seat":N} and {"ev":"abandoned"}.

#include <cstdint>
#include <memory>
#include <string>

#include "referee/room_match.h"
#include "services/rooms/room_kind.h"
#include "services/service_log.h"

namespace zelmora::referee {

class MatchJournal {
 public:
  // A match's lines beyond this are left out (a "truncated" line says so).
  static constexpr size_t kMostBytesPerMatch = 256 * 1024;

  // Writes under `dir`, made when missing; failures are logged, never thrown.
  explicit MatchJournal(std::string dir, services::LogSink log = {});

  // The log of one match of `room`; `seed` is its dice seed.
  std::unique_ptr<RoomMatchLog> Begin(const std::string& room, services::RoomKind kind,
                                      uint64_t seed);
  // Appends one match's lines to the file of the day of `start_ms`.
  void Append(int64_t start_ms, const std::string& lines);
  // "DIR/matches-YYYY-MM-DD.jsonl" for `ms` since the epoch.
  std::string FileFor(int64_t ms) const;

  uint64_t matches_written() const { return matches_written_; }

 private:
  std::string dir_;
  services::LogSink log_;
  uint64_t matches_written_ = 0;
};

}  // namespace zelmora::referee
