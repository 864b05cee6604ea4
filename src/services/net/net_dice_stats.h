#pragma once
// The game server's dice counts (GET /stats/dice) over the same transport
// as the backend client. A server that cannot be reached, or does not
// answer in time, fails the call with ServiceUnavailable.

#include <memory>
#include <string_view>

#include "platform/dice_stats.h"
#include "services/net/net_backend_client.h"
#include "services/net/room_protocol.h"
#include "services/net/transport.h"

namespace zelmora::services::net {

inline constexpr std::string_view kDiceStatsPath = "/stats/dice";

// The counts in the server's answer: every seat together (its "all"
// tally and test), split into the players' and the computer seats' rolls
// by its groups. Strict: a missing or mistyped field fails.
Decoded<platform::DiceCounts> DecodeDiceStats(std::string_view text);

class NetDiceStats : public platform::DiceStatsSource {
 public:
  NetDiceStats(std::shared_ptr<Transport> network, const NetBackendOptions& options,
               MainThreadPost post);
  // Answers arriving after the client is destroyed are dropped.
  ~NetDiceStats() override;

  void Fetch(platform::BackendCallback<platform::DiceCounts> on_counts,
             platform::BackendErrorCallback on_error) override;

 private:
  std::shared_ptr<HttpChannel> channel_;
  MainThreadPost post_;
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);
};

}  // namespace zelmora::services::net
