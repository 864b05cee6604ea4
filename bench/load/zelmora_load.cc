// zelmora-load: opens N authenticated WebSocket clients against a
// zelmora-server on loopback, seats them in rooms of four and replays a Ludo
// turn pattern (roll, move, turn end) at a chosen rate, then reports how many
// clients connected, events delivered per second, delivery latency
// percentiles, and the server's CPU and memory.
//
// Tokens: with --signing-key-file the tool signs room tokens with the
// server's key (fast, for tens of thousands of clients); without it every
// client logs in over HTTP first.

#include <sys/resource.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/net/boost_asio.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "referee/legal_play.h"
#include "rules/match_events.h"
#include "rules/seat_order.h"
#include "services/backend/token_issuer.h"
#include "services/net/network_thread.h"

#include "process_cpu.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string server = "ws://127.0.0.1:7350";
  int clients = 400;
  int room_size = 4;
  int turn_interval_ms = 2000;
  int duration_s = 20;
  int warmup_s = 3;
  int threads = 4;
  int connect_per_second = 5000;
  bool cached = true;
  // Match rooms the server referees, played by the rules (roll requests,
  // legal moves, due turn ends, finishes; a new room once a match ends);
  // false: plain rooms relaying the turn pattern unchecked.
  bool refereed = true;
  std::string signing_key_file;
  std::string title_id = "A1B2C";
  std::string app_id = "12345678-90ab-cdef-1234-567890abcdef";
  int server_pid = 0;
  int source_addresses = 8;
  // Shifts user ids and room names, so several load processes (each under its
  // own descriptor limit) can share one server without meeting.
  int offset = 0;
};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Delivery latencies in logarithmic buckets of 1/16 octave from 1 µs.
class LatencyRecorder {
 public:
  void Add(int64_t ns) {
    const double us = std::max(1.0, ns / 1000.0);
    size_t bucket = static_cast<size_t>(std::log2(us) * 16);
    if (bucket >= buckets_.size()) bucket = buckets_.size() - 1;
    buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  // The latency (ms) below which `q` of the samples lie.
  double QuantileMs(double q) const {
    const uint64_t total = count_.load();
    if (total == 0) return 0;
    uint64_t seen = 0;
    for (size_t i = 0; i < buckets_.size(); ++i) {
      seen += buckets_[i].load();
      if (seen >= q * total) return std::pow(2.0, (i + 1) / 16.0) / 1000.0;
    }
    return 0;
  }
  uint64_t count() const { return count_.load(); }
  void Reset() {
    for (auto& b : buckets_) b.store(0);
    count_.store(0);
  }

 private:
  std::array<std::atomic<uint64_t>, 16 * 30> buckets_{};
  std::atomic<uint64_t> count_{0};
};

struct Totals {
  std::atomic<int> connected{0};
  std::atomic<int> failed{0};
  std::atomic<int> seated{0};
  std::atomic<int> redirected{0};
  std::atomic<uint64_t> delivered{0};
  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> refused{0};
  std::atomic<bool> measuring{false};
  std::atomic<bool> stop{false};
  LatencyRecorder latency;
};

struct ProcessSample {
  double cpu_seconds = 0;
  long rss_kib = 0;
};

ProcessSample SampleProcess(int pid) {
  ProcessSample s;
  if (pid <= 0) return s;
  s.cpu_seconds = zelmora::bench::ProcessCpuSeconds(pid);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) s.rss_kib = std::stol(line.substr(6));
  return s;
}

int Rooms(const Options& o) {
  return (o.clients + o.room_size - 1) / o.room_size;
}

// An event notice in the server's own encoding, read without a JSON tree:
// {"code":N,"ev":"event","payload":P,"sender":N} with P null, {"i":N} or
// {"s":"text"} (no escapes). Anything else is left to the JSON reader.
struct PlainEvent {
  int code = 0;
  std::optional<int64_t> number;
  std::string_view text;
  bool has_text = false;
};

class PlainScan {
 public:
  explicit PlainScan(std::string_view s) : s_(s) {}
  bool Lit(std::string_view lit) {
    if (s_.substr(i_, lit.size()) != lit) return false;
    i_ += lit.size();
    return true;
  }
  std::optional<int64_t> Int() {
    const bool negative = i_ < s_.size() && s_[i_] == '-';
    if (negative) ++i_;
    const size_t start = i_;
    int64_t v = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && i_ - start < 18)
      v = v * 10 + (s_[i_++] - '0');
    if (i_ == start) return std::nullopt;
    return negative ? -v : v;
  }
  std::optional<std::string_view> Text() {
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\') ++i_;
    if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
    return s_.substr(start, i_++ - start);
  }
  size_t pos() const { return i_; }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// Reads one event object at the start of `s`; its length in `used`.
std::optional<PlainEvent> ReadPlainEvent(std::string_view s, size_t* used) {
  PlainScan r(s);
  PlainEvent e;
  if (!r.Lit(R"({"code":)")) return std::nullopt;
  const auto code = r.Int();
  if (!code || !r.Lit(R"(,"ev":"event","payload":)")) return std::nullopt;
  e.code = static_cast<int>(*code);
  if (r.Lit(R"({"i":)")) {
    e.number = r.Int();
    if (!e.number || !r.Lit("}")) return std::nullopt;
  } else if (r.Lit(R"({"s":")")) {
    const auto text = r.Text();
    if (!text || !r.Lit("}")) return std::nullopt;
    e.text = *text;
    e.has_text = true;
  } else if (!r.Lit("null")) {
    return std::nullopt;
  }
  if (!r.Lit(R"(,"sender":)") || !r.Int() || !r.Lit("}")) return std::nullopt;
  *used = r.pos();
  return e;
}

// All the events of a frame (one notice or a list of them); nothing when
// any entry is something else.
bool ReadPlainEvents(std::string_view s, std::vector<PlainEvent>& out) {
  out.clear();
  const bool list = !s.empty() && s.front() == '[';
  size_t i = list ? 1 : 0;
  for (;;) {
    size_t used = 0;
    std::optional<PlainEvent> e = ReadPlainEvent(s.substr(i), &used);
    if (!e) return false;
    out.push_back(*e);
    i += used;
    if (!list) return i == s.size();
    if (i < s.size() && s[i] == ',') {
      ++i;
      continue;
    }
    return i + 1 == s.size() && s[i] == ']';
  }
}

// One simulated player: its own WebSocket, seat `seat` of room `room`.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, const Options& options,
         const zelmora::services::net::ServerAddress& address, Totals& totals, int index,
         std::string user, std::string token)
      : options_(options),
        address_(address),
        totals_(totals),
        // One thread per io_context: no strand needed.
        io_(io),
        turn_timer_(io.get_executor()),
        index_(index),
        // Every room's first seat connects first, so its room exists before
        // anyone joins it.
        room_(index % Rooms(options)),
        seat_(index / Rooms(options)),
        user_(std::move(user)),
        token_(std::move(token)) {}

  void Start() { asio::co_spawn(io_.get_executor(), Run(shared_from_this()), asio::detached); }

 private:
  asio::awaitable<void> Send(const std::string& text) {
    boost::system::error_code ec;
    co_await ws_->async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) throw boost::system::system_error(ec);
  }

  // One frame's text, valid until the next read.
  asio::awaitable<std::string_view> ReadText() {
    buffer_.consume(buffer_.size());
    co_await ws_->async_read(buffer_, asio::use_awaitable);
    co_return std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  }

  asio::awaitable<Json> Read() {
    const std::string_view text = co_await ReadText();
    co_return Json::parse(text, nullptr, false);
  }

  // Connects to `address_` and authenticates with `token_` (a room token,
  // or the join token of a redirect).
  asio::awaitable<void> Open() {
    ws_ = std::make_unique<websocket::stream<beast::tcp_stream>>(io_.get_executor());
    tcp::resolver resolver(io_.get_executor());
    auto endpoints =
        co_await resolver.async_resolve(address_.host, address_.port, asio::use_awaitable);
    // Loopback sources 127.0.0.1 to .N spread the clients over more
    // ephemeral ports than one source address has.
    tcp::socket& socket = beast::get_lowest_layer(*ws_).socket();
    const tcp::endpoint server = *endpoints.begin();
    socket.open(server.protocol());
    if (options_.source_addresses > 1 && server.address().is_v4()) {
      const auto source = asio::ip::make_address_v4(
          (127u << 24) + 1 + static_cast<unsigned>(index_ % options_.source_addresses));
      socket.bind(tcp::endpoint(source, 0));
    }
    stage_ = "connect";
    beast::get_lowest_layer(*ws_).expires_after(std::chrono::seconds(20));
    co_await beast::get_lowest_layer(*ws_).async_connect(server, asio::use_awaitable);
    beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true));
    stage_ = "handshake";
    co_await ws_->async_handshake(address_.host, "/v1/rooms", asio::use_awaitable);
    stage_ = "authenticate";
    beast::get_lowest_layer(*ws_).expires_never();
    ws_->text(true);
    // Built before the co_await: GCC 12 miscompiles braced lists inside one.
    const std::string auth = AuthFrame();
    co_await Send(auth);
    Json hello = co_await Read();
    if (hello["ev"] != "connected") throw std::runtime_error("refused: " + hello.dump());
    const std::string keep_alive = R"({"op":"set_keep_alive","ms":60000})";
    co_await Send(keep_alive);
  }

  asio::awaitable<void> Run(std::shared_ptr<Player> self) {
    try {
      co_await Open();
      ++totals_.connected;
      stage_ = "seat";
      co_await Seat();
      ++totals_.seated;
      asio::co_spawn(io_.get_executor(), Play(self), asio::detached);
      std::vector<PlainEvent> events;
      for (;;) {
        const std::string_view text = co_await ReadText();
        if (ReadPlainEvents(text, events)) {
          for (const PlainEvent& e : events) OnEvent(e);
          continue;
        }
        const Json frame = Json::parse(text, nullptr, false);
        if (!frame.is_array()) {
          OnFrame(frame);
          continue;
        }
        for (const Json& item : frame) OnFrame(item);
      }
    } catch (const std::exception& e) {
      if (!totals_.stop.load() && !seated_) {
        ++totals_.failed;
        if (totals_.failed.load() <= 5)
          std::fprintf(stderr, "client %d (%s): %s\n", index_, stage_, e.what());
      }
    }
  }

  // The first seat creates the room, the others join it (retrying until it
  // exists). A node of a cluster may send the client to the node holding
  // the room: it connects there with the join token and asks again.
  asio::awaitable<void> Seat() {
    const std::string name = RoomName();
    const std::string nick = Nick();
    const std::string entry = seat_ == 0 ? CreateFrame(name, nick) : JoinFrame(name, nick);
    bool send = true;
    for (;;) {
      if (send) co_await Send(entry);
      bool refused = false;
      bool redirected = false;
      while (!seated_ && !refused && !redirected) {
        Json read = co_await Read();
        std::vector<Json> frames;
        if (read.is_array())
          frames.assign(read.begin(), read.end());
        else
          frames.push_back(std::move(read));
        for (const Json& frame : frames) {
          if (seated_) {
            OnFrame(frame);  // what came with the join in one batch
          } else if (frame["ev"] == "joined") {
            actor_ = frame["actor"];
            players_ = static_cast<int>(frame["room"]["players"].size());
            seated_ = true;
          } else if (frame["ev"] == "request_failed") {
            refused = true;
          } else if (frame["ev"] == "redirected") {
            redirected = FollowRedirect(frame);
          }
        }
      }
      if (seated_) co_return;
      if (redirected) {
        co_await Open();
        ++totals_.redirected;
        send = true;
        continue;
      }
      // A refused create is not asked again; a join is, once the room exists.
      send = seat_ != 0;
      asio::steady_timer wait(io_.get_executor(), std::chrono::milliseconds(50));
      co_await wait.async_wait(asio::use_awaitable);
    }
  }

  // Takes the node and join token of a "redirected" notice; false when it
  // names no loopback "host:port".
  bool FollowRedirect(const Json& frame) {
    const std::string address = frame.value("address", "");
    const size_t colon = address.rfind(':');
    const std::string host = colon == std::string::npos ? "" : address.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return false;
    if (++redirects_ > 3) throw std::runtime_error("redirected without end");
    address_.host = host;
    address_.port = address.substr(colon + 1);
    token_ = frame.value("token", "");
    return true;
  }

  void OnFrame(const Json& frame) {
    const std::string ev = frame.value("ev", "");
    if (options_.refereed && !seated_) {
      // Taking a seat in the next match's room.
      if (ev == "joined") {
        seated_ = true;
        players_ = static_cast<int>(frame["room"]["players"].size());
        if (seat_ == 0 && players_ == options_.room_size) StartMatch();
      } else if (ev == "request_failed") {
        asio::co_spawn(io_.get_executor(), JoinLater(shared_from_this()), asio::detached);
      }
      return;
    }
    if (ev == "player_entered") {
      ++players_;
      // A full room: the first seat starts its match, or at saturation
      // opens the round.
      if (options_.refereed && seat_ == 0 && players_ == options_.room_size) StartMatch();
      if (!options_.refereed && Saturating() && seat_ == 0 && players_ == options_.room_size)
        asio::co_spawn(io_.get_executor(), PlayTurn(shared_from_this(), 0), asio::detached);
    }
    if (ev == "event") {
      PlainEvent e;
      const auto code = frame.find("code");
      if (code != frame.end() && code->is_number_integer()) e.code = code->get<int>();
      const auto found = frame.find("payload");
      const Json payload = found != frame.end() ? *found : Json();
      if (payload.is_object() && payload.contains("i") && payload["i"].is_number_integer())
        e.number = payload["i"].get<int64_t>();
      if (payload.is_object() && payload.contains("s") && payload["s"].is_string()) {
        text_ = payload["s"].get<std::string>();
        e.text = text_;
        e.has_text = true;
      }
      OnEvent(e);
    } else if (ev == "request_failed" || ev == "error") {
      totals_.refused.fetch_add(1, std::memory_order_relaxed);
    }
  }

  void OnEvent(const PlainEvent& e) {
    if (options_.refereed) return OnMatchEvent(e);
    if (Saturating() && e.code == 172) {
      // The turn passes around the table: the next seat plays at once.
      const int ended = static_cast<int>(e.number.value_or(-1));
      if ((ended + 1) % options_.room_size == seat_)
        asio::co_spawn(io_.get_executor(), PlayTurn(shared_from_this(), ended + 1), asio::detached);
    }
    if (!totals_.measuring.load(std::memory_order_relaxed)) return;
    totals_.delivered.fetch_add(1, std::memory_order_relaxed);
    if (!e.has_text) return;
    const size_t last = e.text.rfind(';');
    if (last == std::string_view::npos) return;
    int64_t sent = 0;
    const char* end = e.text.data() + e.text.size();
    if (std::from_chars(e.text.data() + last + 1, end, sent).ptr == end)
      totals_.latency.Add(NowNs() - sent);
  }

  bool Saturating() const { return options_.turn_interval_ms <= 0; }

  // --- Refereed matches -----------------------------------------------------

  std::string RoomName() const {
    std::string name = "load-" + std::to_string(options_.offset + room_);
    if (generation_ > 0) name += "." + std::to_string(generation_);
    return name;
  }
  std::string Nick() const { return "p" + std::to_string(index_); }

  // The room's players are the clients of its index, one per seat; every
  // device (and the server) orders them by the shared seat rule.
  void BuildMirror() {
    std::vector<std::string> ids;
    for (int k = 0; k < options_.room_size; ++k)
      ids.push_back("p" + std::to_string(room_ + k * Rooms(options_)));
    mirror_.emplace(
        zelmora::OnlineMatchSetup(zelmora::BoardKind::Classic, ids, 0, zelmora::TurnOrder::Strict));
    match_seat_ = mirror_->SeatOf(Nick());
    awaiting_roll_ = false;
    turn_due_ =
        Clock::now() + (Saturating() ? std::chrono::milliseconds(0)
                                     : std::chrono::milliseconds(options_.turn_interval_ms) *
                                           (room_ % 1000) / 1000);
  }

  // The first seat tells the room its match starts (the server fixes the
  // seats), then plays if the first turn is its own.
  void StartMatch() {
    BuildMirror();
    asio::co_spawn(io_.get_executor(), SendAndAct(shared_from_this(), EventFrame(179, "0", false)),
                   asio::detached);
  }

  asio::awaitable<void> SendAndAct(std::shared_ptr<Player> self, std::string frame) {
    try {
      co_await Send(frame);
      totals_.sent.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::exception&) {
      co_return;
    }
    (void)self;
    MaybeAct();
  }

  void OnMatchEvent(const PlainEvent& e) {
    if (totals_.measuring.load(std::memory_order_relaxed))
      totals_.delivered.fetch_add(1, std::memory_order_relaxed);
    if (e.code == 179 && !mirror_) {
      BuildMirror();
      return MaybeAct();
    }
    if (!mirror_) return;
    const zelmora::platform::EventPayload payload =
        e.has_text ? zelmora::platform::EventPayload(std::string(e.text))
                   : zelmora::platform::EventPayload(static_cast<int>(e.number.value_or(-1)));
    switch (e.code) {
      case 50:
        if (const auto roll = zelmora::DecodeDiceRoll(payload)) {
          mirror_->Apply(zelmora::RollEvent{roll->seat, roll->value});
          if (roll->seat == match_seat_ && awaiting_roll_) {
            awaiting_roll_ = false;
            if (totals_.measuring.load(std::memory_order_relaxed))
              totals_.latency.Add(NowNs() - roll_sent_ns_);
          }
        }
        break;
      case 51:
        if (const auto move = zelmora::DecodePawnMove(payload))
          mirror_->Apply(zelmora::MoveEvent{move->seat, move->pawn, move->value});
        break;
      case 172:
        if (const auto seat = zelmora::DecodeNextPlayerTurn(payload)) {
          mirror_->Apply(zelmora::TurnEndEvent{*seat, true});
          turn_due_ =
              Clock::now() + std::chrono::milliseconds(std::max(0, options_.turn_interval_ms));
        }
        break;
      case 178:
        if (const auto id = zelmora::DecodeFinishedGame(payload))
          mirror_->Apply(zelmora::FinishEvent{mirror_->SeatOf(*id)});
        break;
      default:
        break;
    }
    MaybeAct();
  }

  // Plays this seat's part when the turn is its own and nothing is on its way.
  void MaybeAct() {
    if (!mirror_ || acting_ || awaiting_roll_ || totals_.stop.load()) return;
    if (mirror_->PlayingCount() < 2) {
      acting_ = true;
      asio::co_spawn(io_.get_executor(), NextMatch(shared_from_this()), asio::detached);
      return;
    }
    const zelmora::referee::LegalAction next = zelmora::referee::NextLegalAction(*mirror_);
    if (next.kind == zelmora::referee::LegalAction::Kind::None || next.seat != match_seat_) return;
    acting_ = true;
    asio::co_spawn(io_.get_executor(), Act(shared_from_this()), asio::detached);
  }

  // This seat's actions up to its next roll request or the end of its turn.
  asio::awaitable<void> Act(std::shared_ptr<Player> self) {
    using Kind = zelmora::referee::LegalAction::Kind;
    try {
      for (;;) {
        const zelmora::referee::LegalAction next = zelmora::referee::NextLegalAction(*mirror_);
        if (next.kind == Kind::None || next.seat != match_seat_ || mirror_->PlayingCount() < 2)
          break;
        if (next.kind == Kind::Roll) {
          // A turn's first roll waits for its time, as a player would.
          if (!Saturating() && mirror_->sixesInRow() == 0 && Clock::now() < turn_due_) {
            turn_timer_.expires_at(turn_due_);
            co_await turn_timer_.async_wait(asio::use_awaitable);
          }
          awaiting_roll_ = true;
          roll_sent_ns_ = NowNs();
          co_await Send(EventFrame(zelmora::kRollRequestCode, std::to_string(next.seat), false));
          totals_.sent.fetch_add(1, std::memory_order_relaxed);
          break;
        }
        if (next.kind == Kind::Move) {
          const zelmora::ApplyResult moved =
              mirror_->Apply(zelmora::MoveEvent{next.seat, next.pawn, next.value});
          co_await Send(
              EventFrame(51, fmt::format("{};{};{}", next.pawn, next.seat, next.value), true));
          totals_.sent.fetch_add(1, std::memory_order_relaxed);
          if (moved.effects.allPawnsHome) {
            mirror_->Apply(zelmora::FinishEvent{next.seat});
            co_await Send(EventFrame(178, Nick(), true));
            totals_.sent.fetch_add(1, std::memory_order_relaxed);
          }
          continue;
        }
        mirror_->Apply(zelmora::TurnEndEvent{next.seat});
        turn_due_ =
            Clock::now() + std::chrono::milliseconds(std::max(0, options_.turn_interval_ms));
        co_await Send(EventFrame(172, std::to_string(next.seat), false));
        totals_.sent.fetch_add(1, std::memory_order_relaxed);
      }
    } catch (const std::exception&) {
    }
    acting_ = false;
    (void)self;
    if (mirror_ && mirror_->PlayingCount() < 2) MaybeAct();
  }

  // The match is over: every seat moves to the room of the next one.
  asio::awaitable<void> NextMatch(std::shared_ptr<Player> self) {
    try {
      mirror_.reset();
      seated_ = false;
      players_ = 0;
      ++generation_;
      co_await Send(R"({"op":"leave"})");
      if (seat_ == 0) {
        co_await Send(CreateFrame(RoomName(), Nick()));
      } else {
        // The first seat makes the room meanwhile.
        asio::steady_timer wait(io_.get_executor(), std::chrono::milliseconds(20));
        co_await wait.async_wait(asio::use_awaitable);
        co_await Send(JoinFrame(RoomName(), Nick()));
      }
    } catch (const std::exception&) {
    }
    acting_ = false;
    (void)self;
  }

  // A join before the room's first seat made it: again shortly.
  asio::awaitable<void> JoinLater(std::shared_ptr<Player> self) {
    if (seat_ == 0 || totals_.stop.load()) co_return;
    try {
      asio::steady_timer wait(io_.get_executor(), std::chrono::milliseconds(20));
      co_await wait.async_wait(asio::use_awaitable);
      if (!seated_) co_await Send(JoinFrame(RoomName(), Nick()));
    } catch (const std::exception&) {
    }
    (void)self;
  }

  // One turn of this seat: roll, move, turn end.
  asio::awaitable<void> PlayTurn(std::shared_ptr<Player> self, int turn) {
    if (totals_.stop.load()) co_return;
    try {
      const int dice = 1 + turn % 6;
      const std::string roll = EventFrame(50, Text(dice, seat_), true);
      co_await Send(roll);
      const std::string move = EventFrame(51, Text(turn % 4, seat_, dice), true);
      co_await Send(move);
      const std::string end = EventFrame(172, std::to_string(seat_), false);
      co_await Send(end);
      totals_.sent.fetch_add(3, std::memory_order_relaxed);
    } catch (const std::exception&) {
    }
    (void)self;
  }

  // At a fixed rate, seat 0 plays every turn of its room (the devices of a
  // room relay the same pattern whoever plays): roll, move, turn end.
  asio::awaitable<void> Play(std::shared_ptr<Player> self) {
    if (seat_ != 0 || Saturating() || options_.refereed) co_return;
    // Spread the rooms over the interval so turns do not come in waves.
    const auto interval = std::chrono::milliseconds(std::max(1, options_.turn_interval_ms));
    auto next = Clock::now() + interval * (room_ % 1000) / 1000;
    int turn = 0;
    try {
      while (!totals_.stop.load()) {
        turn_timer_.expires_at(next);
        co_await turn_timer_.async_wait(asio::use_awaitable);
        next += interval;
        const int seat = turn % options_.room_size;
        const int dice = 1 + turn % 6;
        const std::string roll = EventFrame(50, Text(dice, seat), true);
        co_await Send(roll);
        const std::string move = EventFrame(51, Text(turn % 4, seat, dice), true);
        co_await Send(move);
        const std::string end = EventFrame(172, std::to_string(seat), false);
        co_await Send(end);
        totals_.sent.fetch_add(3, std::memory_order_relaxed);
        ++turn;
      }
    } catch (const std::exception&) {
    }
    (void)self;
  }

  std::string AuthFrame() const {
    return Json{{"op", "authenticate"},
                {"protocol", 1},
                {"user_id", user_},
                {"parameters", {{"username", user_}, {"Token", token_}}}}
        .dump();
  }
  std::string CreateFrame(const std::string& name, const std::string& nick) const {
    Json room = {{"max_players", options_.room_size}};
    // A random match's filter and first seat: the server referees it.
    if (options_.refereed)
      room["custom_properties"] = {{"m", {{"s", "ClassicOnlineRandom0"}}}, {"fp", {{"i", 0}}}};
    return Json{{"op", "create"}, {"name", name}, {"options", room}, {"nickname", nick}}.dump();
  }
  static std::string JoinFrame(const std::string& name, const std::string& nick) {
    return Json{{"op", "join"}, {"name", name}, {"nickname", nick}}.dump();
  }
  // The game's payload fields, then the send time for the latency.
  template <class... Fields>
  static std::string Text(Fields... fields) {
    std::string text;
    ((text += std::to_string(fields) + ";"), ...);
    return text + std::to_string(NowNs());
  }
  // `value` is the payload: a text ({"s"}) or an integer ({"i"}).
  std::string EventFrame(int code, const std::string& value, bool text) const {
    const std::string payload = text ? R"({"s":")" + value + R"("})" : R"({"i":)" + value + "}";
    return R"({"op":"raise_event","code":)" + std::to_string(code) + R"(,"payload":)" + payload +
           R"(,"cache":)" + (options_.cached ? "true" : "false") + "}";
  }

  const Options& options_;
  zelmora::services::net::ServerAddress address_;
  Totals& totals_;
  asio::io_context& io_;
  // A new stream for each connection: the first, and one per redirect.
  std::unique_ptr<websocket::stream<beast::tcp_stream>> ws_;
  int redirects_ = 0;
  asio::steady_timer turn_timer_;
  int index_;
  int room_;
  int seat_;
  int actor_ = 0;
  int players_ = 0;
  bool seated_ = false;
  // Refereed matches: the match as this seat follows it, its seat there,
  // the room's generation (a new room per match), and the turn's pacing.
  std::optional<zelmora::MatchState> mirror_;
  int match_seat_ = -1;
  int generation_ = 0;
  bool acting_ = false;
  bool awaiting_roll_ = false;
  int64_t roll_sent_ns_ = 0;
  Clock::time_point turn_due_;
  const char* stage_ = "resolve";
  std::string user_;
  std::string token_;
  beast::flat_buffer buffer_;
  std::string text_;
};

// Logs a client in over HTTP and fetches its room token.
std::pair<std::string, std::string> HttpToken(const Options& o,
                                              const zelmora::services::net::ServerAddress& a,
                                              int index) {
  asio::io_context io;
  tcp::resolver resolver(io);
  beast::tcp_stream stream(io);
  stream.connect(resolver.resolve(a.host, a.port));
  auto call = [&](const std::string& target, const Json& body, const std::string& bearer) {
    http::request<http::string_body> req{http::verb::post, target, 11};
    req.set(http::field::host, a.host);
    if (!bearer.empty()) req.set(http::field::authorization, "Bearer " + bearer);
    req.body() = body.dump();
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return Json::parse(res.body(), nullptr, false);
  };
  const Json login = call("/v1/backend/login/custom-id",
                          {{"title_id", o.title_id},
                           {"custom_id", "load-" + std::to_string(o.offset + index)},
                           {"create_account", true}},
                          "");
  const std::string id = login["result"]["player_id"];
  const Json token = call("/v1/backend/room-token", {{"app_id", o.app_id}},
                          login["result"]["session_ticket"].get<std::string>());
  return {id, token["result"]["value"]};
}

// One descriptor per client: takes the hard limit (and more where the
// process may raise it) and says what it got, and when the clients asked
// for cannot all fit under it.
void RaiseFileLimit(int clients) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  rlimit wanted{std::max<rlim_t>(limit.rlim_max, 1 << 17),
                std::max<rlim_t>(limit.rlim_max, 1 << 17)};
  if (::setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ::getrlimit(RLIMIT_NOFILE, &limit);
  std::printf("descriptors       limit %llu (hard %llu)\n",
              static_cast<unsigned long long>(limit.rlim_cur),
              static_cast<unsigned long long>(limit.rlim_max));
  // The standard streams, the event loops and a few spare.
  constexpr rlim_t kBeside = 64;
  if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(clients) + kBeside > limit.rlim_cur)
    std::fprintf(stderr,
                 "zelmora-load: warning: %d clients may not fit under %llu descriptors; run "
                 "several load processes\n",
                 clients, static_cast<unsigned long long>(limit.rlim_cur));
}

}  // namespace

// Registers every option of zelmora-load on `app`, writing into `o`.
void AddOptions(CLI::App& app, Options& o) {
  app.add_option("--server", o.server,
                 "ws://HOST:PORT (loopback only), or several, comma-separated: the nodes of a "
                 "cluster, a room's seats spread over them");
  app.add_option("--clients", o.clients, "clients to open");
  app.add_option("--room-size", o.room_size, "players per room")->check(CLI::Range(2, 16));
  app.add_option("--turn-interval-ms", o.turn_interval_ms,
                 "each room plays a turn this often; 0: saturation, each seat plays as soon as the "
                 "previous seat's turn ends");
  app.add_option("--duration", o.duration_s, "seconds measured");
  app.add_option("--warmup", o.warmup_s, "seconds played before measuring");
  app.add_option("--threads", o.threads, "client threads");
  app.add_option("--connect-rate", o.connect_per_second, "new connections per second");
  app.add_option("--cached", o.cached, "send the events with the room cache, as the game does");
  app.add_option("--refereed", o.refereed,
                 "play refereed matches by the rules (true), or relay plain rooms' turns (false)");
  app.add_option("--signing-key-file", o.signing_key_file,
                 "the server's key file: sign room tokens here instead of logging in");
  app.add_option("--title-id", o.title_id);
  app.add_option("--app-id", o.app_id);
  app.add_option("--source-addresses", o.source_addresses,
                 "loopback source addresses 127.0.0.1..N to spread the clients over");
  app.add_option("--offset", o.offset, "first user and room number (for several load processes)");
  app.add_option("--server-pid", o.server_pid, "server process to sample for CPU and RSS");
}

// The figures of the measured seconds.
struct Measurement {
  double seconds = 0;  // wall seconds measured
  ProcessSample before, after;
  long peak_rss = 0;  // the server's, KiB
};

// Counts from zero for `o.duration_s` seconds, sampling the server
// process each second, then tells the players to stop.
Measurement Measure(const Options& o, Totals& totals) {
  Measurement m;
  totals.latency.Reset();
  totals.delivered.store(0);
  totals.sent.store(0);
  m.before = SampleProcess(o.server_pid);
  const auto measure_start = Clock::now();
  totals.measuring.store(true);
  m.peak_rss = m.before.rss_kib;
  for (int s = 0; s < o.duration_s; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    m.peak_rss = std::max(m.peak_rss, SampleProcess(o.server_pid).rss_kib);
  }
  totals.measuring.store(false);
  m.seconds = std::chrono::duration<double>(Clock::now() - measure_start).count();
  m.after = SampleProcess(o.server_pid);
  totals.stop.store(true);
  return m;
}

// Prints the load's figures: clients, rooms, event rates, delivery
// latency and, with a server process, its CPU and memory.
void PrintReport(const Options& o, const Totals& totals, const Measurement& m, double ramp_s) {
  const double seconds = m.seconds;
  const double delivered_per_s = totals.delivered.load() / seconds;
  std::printf(
      "clients           %d requested, %d connected, %d seated, %d failed, %d redirected (ramp "
      "%.1f s)\n",
      o.clients, totals.connected.load(), totals.seated.load(), totals.failed.load(),
      totals.redirected.load(), ramp_s);
  std::printf("rooms             %d of %d, a turn every %d ms each%s\n", Rooms(o), o.room_size,
              o.turn_interval_ms, o.cached ? " (cached events)" : "");
  std::printf("events            %.0f sent/s, %.0f delivered/s over %.1f s, %llu refused\n",
              totals.sent.load() / seconds, delivered_per_s, seconds,
              static_cast<unsigned long long>(totals.refused.load()));
  std::printf("%s p50 %.3f ms, p99 %.3f ms, p99.9 %.3f ms (%llu samples)\n",
              o.refereed ? "roll round trip " : "delivery latency", totals.latency.QuantileMs(0.5),
              totals.latency.QuantileMs(0.99), totals.latency.QuantileMs(0.999),
              static_cast<unsigned long long>(totals.latency.count()));
  if (o.server_pid > 0)
    std::printf("server            %.0f%% CPU (of one core), RSS %.1f MiB (peak %.1f MiB)\n",
                100.0 * (m.after.cpu_seconds - m.before.cpu_seconds) / seconds,
                m.after.rss_kib / 1024.0, m.peak_rss / 1024.0);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"zelmora-load: WebSocket load against zelmora-server on loopback"};
  AddOptions(app, o);
  CLI11_PARSE(app, argc, argv);

  // One server, or the nodes of a cluster (comma-separated): a room's
  // seats then log in on different nodes and follow the redirect to the
  // node holding it, as players of a cluster do.
  std::vector<zelmora::services::net::ServerAddress> addresses;
  for (size_t start = 0; start <= o.server.size();) {
    size_t end = o.server.find(',', start);
    if (end == std::string::npos) end = o.server.size();
    const std::string one = o.server.substr(start, end - start);
    start = end + 1;
    const auto address = zelmora::services::net::ParseServerAddress(one);
    if (!address) {
      std::fprintf(stderr, "zelmora-load: \"%s\" is not ws://HOST:PORT\n", one.c_str());
      return 1;
    }
    if (address->host != "127.0.0.1" && address->host != "localhost" && address->host != "::1") {
      std::fprintf(stderr, "zelmora-load: only loopback servers are load-tested\n");
      return 1;
    }
    addresses.push_back(*address);
  }
  RaiseFileLimit(o.clients);

  std::unique_ptr<zelmora::services::TokenIssuer> issuer;
  if (!o.signing_key_file.empty()) {
    std::ifstream in(o.signing_key_file);
    std::string key;
    in >> key;
    issuer = std::make_unique<zelmora::services::TokenIssuer>(key);
  }

  Totals totals;
  // One io_context per thread: the clients share no queue or lock.
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, o.threads); ++i) {
    ios.push_back(std::make_unique<asio::io_context>(1));
    work.push_back(asio::make_work_guard(*ios.back()));
  }
  for (auto& io : ios) threads.emplace_back([&io] { io->run(); });

  const auto started = Clock::now();
  const int64_t expiry = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() +
                         3600 * 1000;
  for (int i = 0; i < o.clients; ++i) {
    std::string user, token;
    if (issuer) {
      char id[32];
      std::snprintf(id, sizeof id, "LOAD%012d", o.offset + i);
      user = id;
      token = issuer->Issue({"room", user, o.app_id, expiry});
    } else {
      try {
        std::tie(user, token) = HttpToken(o, addresses[i % addresses.size()], i);
      } catch (const std::exception& e) {
        ++totals.failed;
        continue;
      }
    }
    // Seat k of room r starts on node (r + k) mod nodes: the first seat
    // makes the room on its node, the others are sent there.
    const size_t node = static_cast<size_t>(i % Rooms(o) + i / Rooms(o)) % addresses.size();
    std::make_shared<Player>(*ios[i % ios.size()], o, addresses[node], totals, i, user, token)
        ->Start();
    const auto due = started + std::chrono::microseconds(int64_t{1000000} * (i + 1) /
                                                         std::max(1, o.connect_per_second));
    std::this_thread::sleep_until(due);
  }
  // Wait for the seats to fill (or give up).
  const auto seat_deadline = Clock::now() + std::chrono::seconds(60);
  while (totals.seated.load() + totals.failed.load() < o.clients && Clock::now() < seat_deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double ramp_s = std::chrono::duration<double>(Clock::now() - started).count();
  std::this_thread::sleep_for(std::chrono::seconds(o.warmup_s));

  const Measurement measured = Measure(o, totals);
  PrintReport(o, totals, measured, ramp_s);
  for (auto& io : ios) io->stop();
  for (auto& t : threads) t.join();
  return totals.failed.load() > 0 ? 2 : 0;
}
