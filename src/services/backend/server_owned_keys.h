#pragma once
// The keys of a player's data that only the server writes: the rewards'
// clocks and the figures a settled match moves (the coins too, once no
// client writes them any more). A client write naming one is refused whole
// with ProtectedKey.

#include <string_view>

namespace zelmora::services {

// Whether a client write of `key` is refused.
bool IsServerOwnedKey(std::string_view key);

}  // namespace zelmora::services
