/*
 * Measures a bench run and sums it up in one line of text. Free functions read the clocks and the
 * memory in use, FrameStats gathers one sample per frame, and BenchReport asks it for percentiles
 * and means once the frames are in. Times go in as seconds and come out as milliseconds.
 */
#include "engine/sdl/frame_stats.h"

#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace zelmora::engine::sdl {

namespace {
double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The samples come by value, so sorting leaves the recorded order alone.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank, without interpolation: with 4 samples and p 50, 0.5 * 3 = 1.5 rounds to index 2,
  // the third smallest. Clamping p keeps the index inside the vector.
  const size_t index = static_cast<size_t>(
      std::lround(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1)));
  return values[index] * 1000;
}
}  // namespace

double ThreadCpuSeconds() {
  return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

double MonotonicSeconds() {
  return Seconds(CLOCK_MONOTONIC);
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages, hence the
  // page size below.
  if (!(statm >> pages >> resident)) return 0;
  return resident * sysconf(_SC_PAGESIZE);
}

void FrameStats::Add(double cpu_seconds, double wall_seconds, double repainted) {
  cpu_.push_back(cpu_seconds);
  wall_.push_back(wall_seconds);
  repainted_ += repainted;
}

double FrameStats::MeanRepainted() const {
  return cpu_.empty() ? 0 : repainted_ / static_cast<double>(cpu_.size());
}

double FrameStats::CpuMs(double p) const {
  return Percentile(cpu_, p);
}

double FrameStats::WallMs(double p) const {
  return Percentile(wall_, p);
}

std::string BenchReport(const FrameStats& stats, double first_frame_seconds,
                        const std::string& renderer, int width, int height, int objects) {
  return fmt::format(
      "bench: {} frames at {}x{} ({} renderer, {} objects drawn): CPU per frame median {:.2f} ms, "
      "p95 {:.2f} ms, max {:.2f} ms; wall median {:.2f} ms; {:.1f}% of the screen repainted per "
      "frame; resident memory {:.1f} MB; first frame {:.0f} ms after start",
      stats.count(), width, height, renderer, objects, stats.CpuMs(50), stats.CpuMs(95),
      stats.CpuMs(100), stats.WallMs(50), stats.MeanRepainted() * 100,
      ResidentBytes() / (1024.0 * 1024.0), first_frame_seconds * 1000);
}

}  // namespace zelmora::engine::sdl
