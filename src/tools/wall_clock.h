#pragma once
// The wall clock in epoch milliseconds, as the simulator's reports give it.

#include <chrono>
#include <cstdint>

namespace zelmora {

inline int64_t WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zelmora
