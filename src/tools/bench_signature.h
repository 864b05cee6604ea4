#pragma once
// The bench signature: one number standing for what the simulator plays. A
// fixed set of seeded runs (pass-and-play and computer matches, both boards,
// two to four seats, every pawn policy) is played with traces; the signature
// is a digest of all their lines. The lines carry every roll, move and the
// simulated time of each, so the number changes when the rules or the
// engine's timing change, and stays put while only the speed changes.

#include <cstdint>
#include <string>

namespace zelmora {

struct BenchSignature {
  uint64_t digest = 0;  // the first 64 bits of the SHA-256 of every trace
  int matches = 0;
  int unfinished = 0;
  long long rolls = 0;
};

// Plays the fixed runs on `jobs` threads; the result never depends on `jobs`.
BenchSignature ComputeBenchSignature(int jobs);

// The digest as 16 hex digits, the form it is pinned in.
std::string FormatDigest(uint64_t digest);

// Reads the pinned digest: the first line of `path` that is neither empty nor
// a '#' comment. Empty when the file cannot be read.
std::string ReadPinnedDigest(const std::string& path);

}  // namespace zelmora
