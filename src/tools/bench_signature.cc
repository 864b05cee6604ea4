/*
 * Feeds the traces of a fixed table of seeded simulator runs into one SHA-256 and keeps its first
 * 64 bits, next to totals of matches, unfinished matches and rolls. The traces are hashed end to
 * end, so the digest depends on the order of the runs and of the results within each run. The
 * other two functions turn a digest into text and read a pinned one back as text.
 */
#include "tools/bench_signature.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "tools/simulator.h"

namespace zelmora {

namespace {

struct Run {
  MyGameType type;
  MyGameMode mode;
  int players;
  PlayPolicy policy;
  double frameSeconds = 0.1;
};

// Ten matches of each, seeds 1 to 10: every kind of match the simulator
// plays, at the default frame and at 1/30 s (where time jumps over the most
// frames), small enough for a test under the sanitizers.
constexpr std::array kRuns = {
    Run{MyGameType::PassNPlay, MyGameMode::Classic, 4, PlayPolicy::Smart},
    Run{MyGameType::PassNPlay, MyGameMode::Mini, 2, PlayPolicy::Random},
    Run{MyGameType::VsComputer, MyGameMode::Classic, 4, PlayPolicy::Smart},
    Run{MyGameType::VsComputer, MyGameMode::Mini, 3, PlayPolicy::First},
    Run{MyGameType::PassNPlay, MyGameMode::Classic, 4, PlayPolicy::Smart, 1.0 / 30},
    Run{MyGameType::VsComputer, MyGameMode::Classic, 4, PlayPolicy::Smart, 1.0 / 30},
};
constexpr int kGamesPerRun = 10;
constexpr uint64_t kFirstSeed = 1;

}  // namespace

BenchSignature ComputeBenchSignature(int jobs) {
  // The deleter frees the context on every way out, including the throw below and one from a run.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("bench signature: SHA-256 is not available");
  BenchSignature signature;
  for (const Run& run : kRuns) {
    SimOptions options;
    options.type = run.type;
    options.mode = run.mode;
    options.players = run.players;
    options.policy = run.policy;
    options.frameSeconds = run.frameSeconds;
    options.games = kGamesPerRun;
    options.seed = kFirstSeed;
    // The digest is fed from the trace lines, so the runs must write them.
    options.trace = true;
    options.jobs = jobs;
    // The callback updates the hash and the counters without a lock, so it relies on getting one
    // result at a time.
    RunSimulation(options, [&](MatchResult& result) {
      EVP_DigestUpdate(sha.get(), result.trace.data(), result.trace.size());
      ++signature.matches;
      if (!result.finished) ++signature.unfinished;
      signature.rolls += result.rolls;
    });
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(sha.get(), hash.data(), &length);
  // Packs the bytes with the first one highest: 01 02 … 08 becomes 0x0102030405060708, so the hex
  // form reads like the start of the full hash.
  for (int i = 0; i < 8; ++i) signature.digest = signature.digest << 8 | hash[i];
  return signature;
}

std::string FormatDigest(uint64_t digest) {
  return fmt::format("{:016x}", digest);
}

std::string ReadPinnedDigest(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Trailing blanks and a carriage return are cut, so line endings do not matter. A blank line
    // gives npos, which is tested first so that line[0] is read only from a line with text.
    // Leading blanks stay, so an indented '#' does not start a comment.
    const auto end = line.find_last_not_of(" \t\r");
    if (end == std::string::npos || line[0] == '#') continue;
    return line.substr(0, end + 1);
  }
  return {};
}

}  // namespace zelmora
