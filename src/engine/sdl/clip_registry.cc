#include "engine/sdl/clip_registry.h"

#include <system_error>

#include "engine/sdl/synth.h"

namespace zelmora::engine::sdl {

void ClipRegistry::AddFile(const std::string& name, const std::filesystem::path& path,
                           float length_hint) {
  entries_[name] = Entry{path, nullptr, length_hint};
}

void ClipRegistry::AddSamples(const std::string& name, ClipSamples samples) {
  const float length = samples.Seconds();
  entries_[name] = Entry{{}, std::make_shared<const ClipSamples>(std::move(samples)), length};
}

const ClipRegistry::Entry* ClipRegistry::Find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

SoundClip ClipRegistry::Clip(const std::string& name) const {
  return MakeClip(name, Length(name));
}

SoundClip ClipRegistry::Resolve(const SoundClip& clip) const {
  if (!clip || !Has(clip->name)) return clip;
  return Clip(clip->name);
}

float ClipRegistry::Length(const std::string& name) const {
  const Entry* entry = Find(name);
  return entry ? entry->length : 0;
}

void ClipRegistry::SetLength(const std::string& name, float seconds) {
  auto it = entries_.find(name);
  if (it != entries_.end()) it->second.length = seconds;
}

std::vector<std::string> ClipRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

void AddDefaultClips(ClipRegistry& registry, const std::filesystem::path& sound_dir) {
  registry.AddSamples("clipDiceRoll", synth::DiceRattle(7));
  registry.AddSamples("clipDiceTap", synth::Click(0.8f));
  registry.AddSamples("clipPieceMove", synth::PawnStep());
  registry.AddSamples("clipPieceKill", synth::Capture());
  registry.AddSamples("clipTimerBeeps", synth::ClockTick());
  registry.AddSamples("clipButtonClick", synth::Click(1));
  registry.AddSamples("clipPopupClose", synth::Click(0.6f));
  registry.AddSamples("clipSceneTransition", synth::Whoosh());
  registry.AddSamples("clipCoinCollect", synth::CoinChime(false));
  registry.AddSamples("clipCoinBonus", synth::CoinChime(true));
  registry.AddSamples("clipSpinWheelRotSlow", synth::WheelTicks(6, 1.0f));
  registry.AddSamples("clipSpinWheelRotMid", synth::WheelTicks(10, 0.8f));
  registry.AddSamples("clipSpinWheelRotFast", synth::WheelTicks(16, 0.5f));
  registry.AddSamples("clipPieceSafeStar", synth::Ting());
  registry.AddSamples("clipGameBG", synth::MusicLoop());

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
    std::error_code ec;
    const auto path = sound_dir / file;
    if (std::filesystem::exists(path, ec))
      registry.AddFile(name, path);
    else
      registry.AddSamples(name, synth::Chime());
  }
}

}  // namespace zelmora::engine::sdl
