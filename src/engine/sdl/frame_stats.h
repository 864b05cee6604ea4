#pragma once
// Figures for the bench mode: CPU time per frame, the share of the screen
// repainted, the resident memory of the process and the time to the first
// frame.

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
  // `repainted`: share of the output painted anew in that frame (0..1).
  void Add(double cpu_seconds, double wall_seconds, double repainted = 1);
  size_t count() const { return cpu_.size(); }
  // Percentile `p` (0..100) of the CPU and wall times, in milliseconds.
  double CpuMs(double p) const;
  double WallMs(double p) const;
  // Mean share of the output repainted per frame.
  double MeanRepainted() const;

 private:
  std::vector<double> cpu_, wall_;
  double repainted_ = 0;
};

// One line summing up a bench run.
std::string BenchReport(const FrameStats& stats, double first_frame_seconds,
                        const std::string& renderer, int width, int height, int objects);

}  // namespace zelmora::engine::sdl
