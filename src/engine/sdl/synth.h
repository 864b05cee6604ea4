#pragma once
// Short sounds made in code at start-up, so the game has its effects without
// shipping recordings. All are mono at 44.1 kHz, peak-normalised below 1.

#include "engine/sdl/clip_registry.h"

namespace zelmora::engine::sdl::synth {

// The clips' lengths in seconds as asked for (the samples round them down to
// whole samples; see Length), so a clip's length is known without making it.
constexpr float kDiceRattleSeconds = 0.62f;
constexpr float kPawnStepSeconds = 0.11f;
constexpr float kCaptureSeconds = 0.5f;
constexpr float kClockTickSeconds = 0.07f;
constexpr float kClickSeconds = 0.05f;
constexpr float kCoinChimeSeconds = 0.55f, kCoinBonusSeconds = 0.75f;
constexpr float kWhooshSeconds = 0.36f;
constexpr float kTingSeconds = 0.45f;
constexpr float kChimeSeconds = 0.8f;
constexpr float kMusicLoopSeconds = 16 * (60.f / 90.f);  // 16 beats at 90 a minute
// The length of the samples of a clip made `seconds` long.
float Length(float seconds);

// Dice shaken and rolled across a board: a dozen wooden clacks thinning out.
ClipSamples DiceRattle(unsigned seed);
// One pawn hop: a short, dull wooden knock.
ClipSamples PawnStep();
// A pawn knocked back to its base: a falling tone over a thump.
ClipSamples Capture();
// One tick of the turn clock.
ClipSamples ClockTick();
// A button click; `brightness` (0..1) lowers or raises its colour.
ClipSamples Click(float brightness);
// Coins: two bright notes; the bonus adds a third.
ClipSamples CoinChime(bool bonus);
// A screen sliding in: a soft noise sweep.
ClipSamples Whoosh();
// A fortune wheel's pointer ticking `per_second` times for `seconds`.
ClipSamples WheelTicks(float per_second, float seconds);
// A short high bell: a pawn safe on a star.
ClipSamples Ting();
// A gentle bell, the stand-in when a theme sound is missing.
ClipSamples Chime();
// Quiet background music that loops seamlessly (16 beats, about 11 s).
ClipSamples MusicLoop();

}  // namespace zelmora::engine::sdl::synth
