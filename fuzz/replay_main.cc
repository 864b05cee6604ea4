// Replays a fuzz target without libFuzzer, so the GCC build and its sanitizer
// build run every target too: each file of the seed corpus, then a fixed
// number of seeded mutations of those seeds. The inputs follow from the seed
// alone, so a failure repeats; rerun it with --keep to have each input written
// to ./replay-last-input before it runs, and the failing one is left there.
//
//   <target>_replay <corpus-dir> [--runs N] [--seed S] [--keep]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool keep = false;

// Written before the run: a crash or sanitizer abort leaves the input behind.
void Keep(const Bytes& input) {
  if (!keep) return;
  std::ofstream out("replay-last-input", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()),
            static_cast<std::streamsize>(input.size()));
}

// Bytes that matter to the decoders: separators, quotes, digits, JSON punctuation.
constexpr char kTokens[] = ";,\"\r\n{}[]:-0123456789.\\ntfe";

Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
  Bytes out = seeds.empty() ? Bytes() : seeds[pick(seeds.size())];
  if (pick(16) == 0) {  // now and then pure noise
    out.resize(pick(256));
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
  }
  const size_t steps = 1 + pick(8);
  for (size_t s = 0; s < steps; ++s) {
    const size_t at = pick(out.size() + 1);
    switch (pick(7)) {
      case 0:
        if (!out.empty()) out[pick(out.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:
        if (!out.empty()) out[pick(out.size())] = static_cast<uint8_t>(rng());
        break;
      case 2:
        out.insert(out.begin() + at, static_cast<uint8_t>(kTokens[pick(sizeof kTokens - 1)]));
        break;
      case 3:
        if (at < out.size())
          out.erase(out.begin() + at, out.begin() + at + 1 + pick(out.size() - at));
        break;
      case 4: {  // repeat a slice, which finds length and nesting limits
        if (at >= out.size()) break;
        const size_t len = 1 + pick(std::min<size_t>(out.size() - at, 16));
        const Bytes slice(out.begin() + at, out.begin() + at + len);
        for (size_t r = 1 + pick(64); r > 0; --r)
          out.insert(out.begin() + at, slice.begin(), slice.end());
        break;
      }
      case 5: {  // splice in part of another seed
        if (seeds.empty()) break;
        const Bytes& other = seeds[pick(seeds.size())];
        const size_t from = pick(other.size() + 1);
        const size_t len = pick(other.size() - from + 1);
        out.insert(out.begin() + at, other.begin() + from, other.begin() + from + len);
        break;
      }
      default:
        out.resize(at);
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir> [--runs N] [--seed S] [--keep]\n", argv[0]);
    return 2;
  }
  long runs = 20000;
  uint64_t seed = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") keep = true;
    if (i + 1 >= argc) break;
    if (flag == "--runs")
      runs = std::strtol(argv[++i], nullptr, 10);
    else if (flag == "--seed")
      seed = std::strtoull(argv[++i], nullptr, 10);
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the run order must not depend on the file system
  if (files.empty()) {
    std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
    return 2;
  }
  std::vector<Bytes> seeds;
  for (const auto& file : files) {
    seeds.push_back(ReadFile(file));
    Keep(seeds.back());
    LLVMFuzzerTestOneInput(seeds.back().data(), seeds.back().size());
  }
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    const Bytes input = Mutate(seeds, rng);
    Keep(input);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  if (keep) std::filesystem::remove("replay-last-input");
  std::printf("%zu seed inputs and %ld pseudo-random inputs (seed %llu) ran clean\n", seeds.size(),
              runs, static_cast<unsigned long long>(seed));
  return 0;
}
