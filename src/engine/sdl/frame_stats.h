#pragma once
// Figures for the bench mode: CPU time per frame, the resident memory of the
// process and the time to the first frame.

#include <string>
#include <vector>

namespace zelmora::engine::sdl {

// CPU seconds this thread has used.
double ThreadCpuSeconds();
// Seconds on a monotonic clock.
double MonotonicSeconds();
// Resident memory of this process in bytes (0 when unknown).
long ResidentBytes();

class FrameStats {
 public:
  void Add(double cpu_seconds, double wall_seconds);
  size_t count() const { return cpu_.size(); }
  // Percentile `p` (0..100) of the CPU and wall times, in milliseconds.
  double CpuMs(double p) const;
  double WallMs(double p) const;

 private:
  std::vector<double> cpu_, wall_;
};

// One line summing up a bench run.
std::string BenchReport(const FrameStats& stats, double first_frame_seconds,
                        const std::string& renderer, int width, int height, int objects);

}  // namespace zelmora::engine::sdl
