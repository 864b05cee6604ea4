#include "tools/match_trace.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

namespace zelmora {

namespace {

std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump();
}

}  // namespace

void MatchTrace::Line(const std::string& body) {
  if (!out_) return;
  fmt::format_to(std::back_inserter(*out_), "{{{},\"t\":{:.3f}}}\n", body, clock_.time());
}

void MatchTrace::OnMatchStart(const MatchStartInfo& match) {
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
  Line(fmt::format(
      "\"ev\":\"match\",\"type\":{},\"mode\":{},\"seed\":{},\"seats\":[{}],\"first\":{},"
      "\"paths\":[{}],\"safe\":[{}]",
      Quoted(match.type), Quoted(match.mode), seed_, seats, match.first, paths,
      fmt::join(match.safe, ",")));
}

void MatchTrace::OnTurn(int seat) {
  Line(fmt::format("\"ev\":\"turn\",\"seat\":{}", seat));
}

void MatchTrace::OnRoll(int seat, int value) {
  ++rolls_;
  Line(fmt::format("\"ev\":\"roll\",\"seat\":{},\"value\":{}", seat, value));
}

void MatchTrace::OnMove(int seat, int pawn, int from, int to) {
  Line(fmt::format("\"ev\":\"move\",\"seat\":{},\"pawn\":{},\"from\":{},\"to\":{}", seat, pawn,
                   from, to));
}

void MatchTrace::OnCapture(int seat, int pawn, int bySeat) {
  Line(fmt::format("\"ev\":\"capture\",\"seat\":{},\"pawn\":{},\"by\":{}", seat, pawn, bySeat));
}

void MatchTrace::OnFinish(int seat, int place) {
  Line(fmt::format("\"ev\":\"finish\",\"seat\":{},\"place\":{}", seat, place));
}

void MatchTrace::OnPass(int seat, PassReason reason) {
  Line(fmt::format("\"ev\":\"pass\",\"seat\":{},\"reason\":\"{}\"", seat, ToString(reason)));
}

void MatchTrace::OnEnd(const std::vector<int>& order) {
  ended_ = true;
  order_ = order;
  Line(fmt::format("\"ev\":\"end\",\"order\":[{}]", fmt::join(order, ",")));
}

}  // namespace zelmora
