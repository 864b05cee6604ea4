/*
 * Builds sound clips by arithmetic alone. Each generator starts from a Silence buffer, fills it
 * and ends with Normalize, so the gains inside a clip only set the balance between its parts and
 * the Normalize peak sets its loudness. Most parts come from Tone and Burst, which add to what is
 * already in the buffer and may therefore overlap freely. Noise is seeded per clip and shared by
 * that clip's parts, so adding, removing or resizing a burst changes the random values that later
 * parts get.
 */
#include "engine/sdl/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelmora::engine::sdl::synth {

namespace {
constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

// Small deterministic noise source, so every start-up sounds the same.
class Noise {
 public:
  // Xorshift never leaves a state of 0, so the added 1 keeps seed 0 usable.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  float Next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state onto the range: 2147483648, the middle, gives 0.
    return static_cast<float>(state_) / 2147483648.f - 1.f;
  }
  float Range(float a, float b) { return a + (b - a) * (Next() * 0.5f + 0.5f); }

 private:
  uint32_t state_;
};

// Rounds down: 0.001 s is 44.1 samples and gives 44.
size_t SampleCount(float seconds) {
  return static_cast<size_t>(seconds * kRate);
}

ClipSamples Silence(float seconds) {
  ClipSamples s;
  s.rate = kRate;
  s.mono.assign(SampleCount(seconds), 0.f);
  return s;
}

// Scales the clip so its largest absolute sample equals `peak`: with a maximum of 1.6 and a peak
// of 0.8 every sample is halved. An all-zero or empty clip is left alone, which avoids dividing by
// zero.
void Normalize(ClipSamples& s, float peak) {
  float max = 0;
  for (float v : s.mono) max = std::max(max, std::abs(v));
  if (max <= 0) return;
  for (float& v : s.mono) v *= peak / max;
}

// Adds a decaying sine of `freq` Hz (optionally gliding to `freq_end`) at
// `start` seconds; `decay` is the time constant in seconds.
void Tone(ClipSamples& s, float start, float length, float freq, float freq_end, float decay,
          float gain, bool wrap = false) {
  // Samples past the end are dropped, or with `wrap` carried round to the start; wrapping takes a
  // remainder by the size, so it needs a non-empty buffer.
  const int begin = static_cast<int>(start * kRate);
  const int count = static_cast<int>(length * kRate);
  const int size = static_cast<int>(s.mono.size());
  float phase = 0;
  for (int i = 0; i < count; ++i) {
    int at = begin + i;
    if (at >= size) {
      if (!wrap) break;
      at %= size;
    }
    const float t = static_cast<float>(i) / kRate;
    const float f = freq + (freq_end - freq) * std::min(1.f, t / length);
    // The phase is summed step by step because the frequency may change on each sample; computing
    // sin(kTau * f * t) from the current frequency would bend the glide to the wrong pitches.
    phase += kTau * f / kRate;
    // A 3 ms fade-in, about 132 samples, avoids a click at the start of the note.
    const float attack = std::min(1.f, t / 0.003f);
    s.mono[at] += gain * attack * std::exp(-t / decay) * std::sin(phase);
  }
}

// Band-limited noise burst (one-pole low-pass of white noise) at `start`.
void Burst(ClipSamples& s, Noise& noise, float start, float length, float cutoff, float gain) {
  const int begin = static_cast<int>(start * kRate);
  const int count = static_cast<int>(length * kRate);
  // The share of the gap to the new noise value that the filter closes per sample. A cutoff of
  // 5000 Hz gives about 0.51, 1200 Hz about 0.16, so a low cutoff sounds duller and also quieter.
  const float k = 1 - std::exp(-kTau * cutoff / kRate);
  float low = 0;
  for (int i = 0; i < count && begin + i < static_cast<int>(s.mono.size()); ++i) {
    const float t = static_cast<float>(i) / count;
    low += k * (noise.Next() - low);
    // The squared fade reaches a quarter of the gain halfway through and almost zero at the end,
    // so the burst stops without a click.
    s.mono[begin + i] += gain * (1 - t) * (1 - t) * low;
  }
}

// A burst for the contact and two short tones for the body. The pitches are drawn anew on each
// call, so repeated clacks differ.
void Clack(ClipSamples& s, Noise& noise, float at, float gain) {
  Burst(s, noise, at, 0.012f, 5000, gain * 0.8f);
  Tone(s, at, 0.05f, noise.Range(1900, 3200), noise.Range(1700, 2900), 0.008f, gain);
  Tone(s, at, 0.05f, noise.Range(900, 1400), noise.Range(800, 1300), 0.012f, gain * 0.6f);
}
}  // namespace

// Goes through SampleCount, so the result matches the buffer Silence makes for the same argument.
float Length(float seconds) {
  return static_cast<float>(SampleCount(seconds)) / kRate;
}

ClipSamples DiceRattle(unsigned seed) {
  ClipSamples s = Silence(kDiceRattleSeconds);
  Noise noise(seed);
  float t = 0.01f;
  // Gaps start at 25 to 45 ms and widen by 6 ms each time while the gain drops by 0.05. Starting
  // before 0.55 s leaves room for the whole 0.05 s clack within the 0.62 s clip.
  for (int i = 0; i < 13 && t < 0.55f; ++i) {
    Clack(s, noise, t, 1.f - 0.05f * i);
    t += 0.025f + 0.006f * i + noise.Range(0, 0.02f);
  }
  Normalize(s, 0.8f);
  return s;
}

ClipSamples PawnStep() {
  ClipSamples s = Silence(kPawnStepSeconds);
  Noise noise(3);
  Tone(s, 0, 0.11f, 620, 380, 0.025f, 1);
  Tone(s, 0, 0.05f, 1450, 1200, 0.008f, 0.35f);
  Burst(s, noise, 0, 0.008f, 3500, 0.4f);
  Normalize(s, 0.7f);
  return s;
}

ClipSamples Capture() {
  ClipSamples s = Silence(kCaptureSeconds);
  Noise noise(5);
  // The second tone glides at exactly twice the first one's frequency throughout, so the two stay
  // an octave apart as they fall.
  Tone(s, 0, 0.45f, 760, 150, 0.18f, 1);
  Tone(s, 0, 0.45f, 1520, 300, 0.12f, 0.3f);
  Tone(s, 0, 0.2f, 95, 55, 0.07f, 0.9f);
  Burst(s, noise, 0, 0.04f, 1200, 0.6f);
  Normalize(s, 0.8f);
  return s;
}

ClipSamples ClockTick() {
  ClipSamples s = Silence(kClockTickSeconds);
  Noise noise(9);
  Tone(s, 0, 0.07f, 2600, 2500, 0.01f, 1);
  Tone(s, 0, 0.07f, 1250, 1200, 0.015f, 0.5f);
  Burst(s, noise, 0, 0.004f, 8000, 0.3f);
  Normalize(s, 0.6f);
  return s;
}

ClipSamples Click(float brightness) {
  ClipSamples s = Silence(kClickSeconds);
  Noise noise(11);
  // Brightness 0 gives 900 Hz, 0.5 gives 1600 and 1 gives 2300; values outside are clamped.
  const float f = 900 + 1400 * std::clamp(brightness, 0.f, 1.f);
  Tone(s, 0, 0.05f, f, f * 0.8f, 0.009f, 1);
  Burst(s, noise, 0, 0.005f, 6000, 0.4f);
  Normalize(s, 0.55f);
  return s;
}

ClipSamples CoinChime(bool bonus) {
  ClipSamples s = Silence(bonus ? kCoinBonusSeconds : kCoinChimeSeconds);
  const float notes[] = {987.8f, 1318.5f, 1760.f};
  for (int i = 0; i < (bonus ? 3 : 2); ++i) {
    // Notes start 80 ms apart and overlap. The third starts at 0.16 s and ends at 0.61 s, which is
    // why the bonus needs the longer buffer.
    const float at = 0.08f * i;
    Tone(s, at, 0.45f, notes[i], notes[i], 0.12f, 1);
    Tone(s, at, 0.3f, notes[i] * 2.76f, notes[i] * 2.76f, 0.04f, 0.25f);
  }
  Normalize(s, 0.6f);
  return s;
}

ClipSamples Whoosh() {
  ClipSamples s = Silence(kWhooshSeconds);
  Noise noise(13);
  float low = 0;
  const size_t n = s.mono.size();
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / n;
    // The cutoff rises from 300 Hz to 2700 at the middle and falls back, so the filter factor is
    // worked out per sample, which Burst's fixed cutoff can't do. The same half sine shapes the
    // loudness, so both ends are near silent.
    const float cutoff = 300 + 2400 * std::sin(3.14159f * t);
    const float k = 1 - std::exp(-kTau * cutoff / kRate);
    low += k * (noise.Next() - low);
    s.mono[i] = low * std::sin(3.14159f * t);
  }
  Normalize(s, 0.4f);
  return s;
}

// `per_second` must be above zero, since a negative step would never reach the end. At 10 a second
// for 1 s, ticks start at 0, 0.1 and so on up to 0.9; a clip of 0.03 s or less stays silent.
ClipSamples WheelTicks(float per_second, float seconds) {
  ClipSamples s = Silence(seconds);
  Noise noise(17);
  // The last tick rings out within the clip's length.
  for (float t = 0; t < seconds - 0.03f; t += 1 / per_second) {
    Tone(s, t, 0.03f, 1800, 1700, 0.006f, 1);
    Burst(s, noise, t, 0.004f, 7000, 0.3f);
  }
  Normalize(s, 0.45f);
  return s;
}

ClipSamples Ting() {
  ClipSamples s = Silence(kTingSeconds);
  Tone(s, 0, 0.45f, 1568, 1568, 0.11f, 1);
  Tone(s, 0, 0.3f, 1568 * 2.7f, 1568 * 2.7f, 0.03f, 0.3f);
  Normalize(s, 0.5f);
  return s;
}

ClipSamples Chime() {
  ClipSamples s = Silence(kChimeSeconds);
  Tone(s, 0, 0.8f, 880, 880, 0.25f, 1);
  Tone(s, 0, 0.5f, 880 * 2.4f, 880 * 2.4f, 0.08f, 0.3f);
  // The second note enters at 0.1 s and lasts 0.7 s, ending with the 0.8 s clip.
  Tone(s, 0.1f, 0.7f, 1318.5f, 1318.5f, 0.22f, 0.6f);
  Normalize(s, 0.55f);
  return s;
}

ClipSamples MusicLoop() {
  // Four bars of C, Am, F, G at 90 beats a minute: a soft plucked arpeggio
  // over long bass notes. Notes that ring past the end wrap to the start, so
  // the loop has no seam.
  constexpr float beat = 60.f / 90.f;
  // The buffer must be exactly four bars long, or wrapped notes would land off the beat.
  static_assert(kMusicLoopSeconds == 16 * beat);
  ClipSamples s = Silence(kMusicLoopSeconds);
  const float bars[4][4] = {{261.6f, 329.6f, 392.0f, 523.3f},
                            {220.0f, 261.6f, 329.6f, 440.0f},
                            {174.6f, 220.0f, 261.6f, 349.2f},
                            {196.0f, 246.9f, 293.7f, 392.0f}};
  // Eight half-beat steps fill a bar, each picking a note from the bar's row and playing it an
  // octave up. In bar 0, step 4 picks 392 Hz and plays 784 Hz at 1.33 s.
  const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < 4; ++bar) {
    const float start = bar * 4 * beat;
    Tone(s, start, 4 * beat, bars[bar][0] / 2, bars[bar][0] / 2, 1.4f, 0.5f, true);
    Tone(s, start, 4 * beat, bars[bar][0], bars[bar][0], 1.0f, 0.12f, true);
    for (int step = 0; step < 8; ++step) {
      const float f = bars[bar][pattern[step]] * 2;
      const float at = start + step * beat / 2;
      // The last of these starts at 10.33 s and runs 1.2 s, so about 0.87 s of it wraps onto the
      // opening bar.
      Tone(s, at, 1.2f, f, f, 0.35f, 0.28f, true);
      Tone(s, at, 0.6f, f * 2, f * 2, 0.12f, 0.05f, true);
    }
  }
  Normalize(s, 0.5f);
  return s;
}

}  // namespace zelmora::engine::sdl::synth
