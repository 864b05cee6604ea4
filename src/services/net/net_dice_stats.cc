/*
 * Fetches the dice counts over HTTP and turns the JSON answer into DiceCounts. Fetch hands one GET
 * to the channel; its reply is posted to the main thread, checked by ReplyError and only then
 * decoded. DecodeDiceStats reads the overall tally through ReadTally, then adds up the groups, and
 * one bad field discards the whole result.
 */
#include "services/net/net_dice_stats.h"

#include <limits>
#include <string>

#include "services/net/json_fields.h"

namespace zelmora::services::net {

using platform::BackendErrorCode;

namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int64_t>::max();

// The rolls and faces of one tally of the answer.
void ReadTally(FieldReader& f, const Json& tally, platform::DiceCounts& counts) {
  // A reader of its own, so that its errors reach f with the "all" prefix.
  FieldReader t(tally);
  counts.rolls = t.Int("rolls", 0, kMaxCount, true);
  counts.longestRunWithoutSix =
      static_cast<int>(t.Int("longest_run_without_six", 0, std::numeric_limits<int>::max(), true));
  const auto faces = tally.find("faces");
  // Exactly counts.faces.size() entries must be present, which keeps the index below in range.
  if (faces == tally.end() || !faces->is_array() || faces->size() != counts.faces.size()) {
    f.Fail("field \"all.faces\" must list the six faces' counts");
    return;
  }
  for (size_t i = 0; i < counts.faces.size(); ++i) {
    const Json& face = (*faces)[i];
    // A fraction, even 3.0, fails here, as does -1.
    if (!face.is_number_integer() || face.get<int64_t>() < 0) {
      f.Fail("field \"all.faces\" holds a count that is not a whole number");
      return;
    }
    counts.faces[i] = face.get<int64_t>();
  }
  // The object is required but its p_value is not: missing or null, it leaves pValue as it was.
  const Json& test = t.Object("against_rule", true);
  if (t.ok()) {
    const auto p = test.find("p_value");
    if (p != test.end() && p->is_number()) counts.pValue = p->get<double>();
  }
  if (!t.ok()) f.Fail("field \"all\": " + t.error());
}

}  // namespace

Decoded<platform::DiceCounts> DecodeDiceStats(std::string_view text) {
  std::optional<Json> json = ParseObject(text);
  if (!json) return {std::nullopt, {"BadAnswer", "the answer must be one JSON object"}};
  FieldReader f(*json);
  platform::DiceCounts counts;
  const Json& all = f.Object("all", true);
  if (f.ok()) ReadTally(f, all, counts);
  // Groups of the same kind add up, and a kind other than "computer" counts as human: computer 40,
  // human 25 and human 10 add 40 and 35.
  for (const Json& group : f.Objects("groups")) {
    FieldReader g(group);
    const std::string kind = g.Text("seat_kind");
    const int64_t rolls = g.Int("rolls", 0, kMaxCount, true);
    if (!g.ok()) {
      f.Fail("field \"groups\": " + g.error());
      break;
    }
    (kind == "computer" ? counts.computerRolls : counts.humanRolls) += rolls;
  }
  if (!f.ok()) return {std::nullopt, {"BadAnswer", f.error()}};
  return {counts, {}};
}

NetDiceStats::NetDiceStats(std::shared_ptr<Transport> network, const NetBackendOptions& options,
                           MainThreadPost post)
    : channel_(OpenBackendChannel(*network, options)), post_(std::move(post)) {}

NetDiceStats::~NetDiceStats() {
  channel_->Shutdown();
}

void NetDiceStats::Fetch(platform::BackendCallback<platform::DiceCounts> on_counts,
                         platform::BackendErrorCallback on_error) {
  HttpChannel::Call call;
  call.target = std::string(kDiceStatsPath);
  call.get = true;
  // The reply may arrive after this object is gone; the token is tested in the posted step, just
  // before a callback would run.
  std::weak_ptr<const char> alive = life_;
  channel_->Request(std::move(call), [post = post_, alive, on_counts = std::move(on_counts),
                                      on_error = std::move(on_error)](HttpChannel::Reply reply) {
    post([alive, reply = std::move(reply), on_counts, on_error] {
      if (alive.expired()) return;
      if (std::optional<platform::BackendError> error = ReplyError(reply)) {
        if (on_error) on_error(*error);
        return;
      }
      Decoded<platform::DiceCounts> counts = DecodeDiceStats(reply.body);
      // An unreadable answer reaches the caller under the same code as an unreachable server.
      if (!counts.value) {
        if (on_error)
          on_error({BackendErrorCode::ServiceUnavailable,
                    "the server's dice counts could not be read: " + counts.error.message, ""});
        return;
      }
      if (on_counts) on_counts(*counts.value);
    });
  });
}

}  // namespace zelmora::services::net
