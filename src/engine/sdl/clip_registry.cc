/*
 * Keeps a map from clip name to a sound source: a file path, finished samples, or a function that
 * makes the samples later. Registering a name replaces its whole entry, so the last registration
 * wins. Length answers from the stored figure without making or decoding anything, and Samples is
 * the one call that turns a maker into stored samples. AddDefaultClips fills the map with made
 * clips and with theme files where they exist.
 */
#include "engine/sdl/clip_registry.h"

#include <system_error>

#include "engine/sdl/synth.h"

namespace zelmora::engine::sdl {

void ClipRegistry::AddFile(const std::string& name, const std::filesystem::path& path,
                           float length_hint) {
  entries_[name] = Entry{path, nullptr, nullptr, length_hint};
}

void ClipRegistry::AddSamples(const std::string& name, ClipSamples samples) {
  // Read before the move below empties `samples`; 22050 samples at a rate of 44100 give 0.5
  // seconds.
  const float length = samples.Seconds();
  entries_[name] =
      Entry{{}, std::make_shared<const ClipSamples>(std::move(samples)), nullptr, length};
}

void ClipRegistry::AddMade(const std::string& name, float length,
                           std::function<ClipSamples()> make) {
  entries_[name] = Entry{{}, nullptr, std::move(make), length};
}

// Not const, because the first request for a made clip runs its maker and stores the result. The
// returned pointer belongs to the entry, so it must not be used after the name is registered again
// or the registry is gone.
const ClipSamples* ClipRegistry::Samples(const std::string& name) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return nullptr;
  Entry& entry = it->second;
  if (!entry.samples && entry.make) {
    entry.samples = std::make_shared<const ClipSamples>(entry.make());
    // Frees whatever the maker captured; the stored samples already keep it from running twice.
    entry.make = nullptr;
  }
  return entry.samples.get();
}

const ClipRegistry::Entry* ClipRegistry::Find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

SoundClip ClipRegistry::Clip(const std::string& name) const {
  return MakeClip(name, Length(name));
}

SoundClip ClipRegistry::Resolve(const SoundClip& clip) const {
  // The null test must come first, since the second test reads the clip's name.
  if (!clip || !Has(clip->name)) return clip;
  return Clip(clip->name);
}

float ClipRegistry::Length(const std::string& name) const {
  const Entry* entry = Find(name);
  return entry ? entry->length : 0;
}

void ClipRegistry::SetLength(const std::string& name, float seconds) {
  // An unknown name is ignored, so setting a length can't create an entry that has no sound.
  auto it = entries_.find(name);
  if (it != entries_.end()) it->second.length = seconds;
}

std::vector<std::string> ClipRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

void AddDefaultClips(ClipRegistry& registry, const std::filesystem::path& sound_dir) {
  using namespace synth;
  const auto made = [&registry](const char* name, float seconds,
                                std::function<ClipSamples()> make) {
    registry.AddMade(name, Length(seconds), std::move(make));
  };
  made("clipDiceRoll", kDiceRattleSeconds, [] { return DiceRattle(7); });
  made("clipDiceTap", kClickSeconds, [] { return Click(0.8f); });
  made("clipPieceMove", kPawnStepSeconds, [] { return PawnStep(); });
  made("clipPieceKill", kCaptureSeconds, [] { return Capture(); });
  made("clipTimerBeeps", kClockTickSeconds, [] { return ClockTick(); });
  made("clipButtonClick", kClickSeconds, [] { return Click(1); });
  made("clipPopupClose", kClickSeconds, [] { return Click(0.6f); });
  made("clipSceneTransition", kWhooshSeconds, [] { return Whoosh(); });
  made("clipCoinCollect", kCoinChimeSeconds, [] { return CoinChime(false); });
  made("clipCoinBonus", kCoinBonusSeconds, [] { return CoinChime(true); });
  made("clipSpinWheelRotSlow", 1.0f, [] { return WheelTicks(6, 1.0f); });
  made("clipSpinWheelRotMid", 0.8f, [] { return WheelTicks(10, 0.8f); });
  made("clipSpinWheelRotFast", 0.5f, [] { return WheelTicks(16, 0.5f); });
  made("clipPieceSafeStar", kTingSeconds, [] { return Ting(); });
  made("clipGameBG", kMusicLoopSeconds, [] { return MusicLoop(); });

  // Theme sounds that fit a game event; a missing theme falls back to a chime.
  const std::pair<const char*, const char*> themed[] = {
      {"clipGameStart", "service-login.oga"},
      {"clipGameOver", "complete.oga"},
      {"clipWinFinal", "complete.oga"},
      {"clipSpinWheelWin", "complete.oga"},
      {"clipPieceHome", "message-new-instant.oga"},
      {"clipTimeOver", "dialog-warning.oga"},
      {"clipEmoji01", "message.oga"},
      {"clipCoinDeduct", "device-removed.oga"},
  };
  for (const auto& [name, file] : themed) {
    // With an error code, exists() returns false instead of throwing when the path can't be
    // examined, and the chime is used. A file that is found starts with AddFile's default length
    // of 1 second.
    std::error_code ec;
    const auto path = sound_dir / file;
    if (std::filesystem::exists(path, ec))
      registry.AddFile(name, path);
    else
      made(name, kChimeSeconds, [] { return Chime(); });
  }
}

}  // namespace zelmora::engine::sdl
