/*
 * Plays clips through SDL_mixer and remembers which source last started a sound on each channel.
 * Play turns a clip name into a decoded chunk through Chunk, picks a channel and records the
 * source in owner_; Stop and Change search owner_ to find that sound again. Decoded chunks stay in
 * chunks_ until the destructor frees them. open_ becomes true only once the constructor has opened
 * the device, and the public calls here return early without it.
 */
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"

namespace zelmora::engine::sdl {

namespace {
constexpr int kChannels = 24;
constexpr int kLoopChannels = 2;  // 0 and 1: music and other loops
constexpr int kEffectGroup = 1;

// Clamps first, so a volume outside 0..1 stays on the mixer's scale; 0.5 becomes 64 of 128.
int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

// A 16-bit mono WAV image of the samples; the mixer converts it to the
// device's format when loading.
std::vector<uint8_t> WavBytes(const ClipSamples& samples) {
  // Two bytes a sample behind a 44-byte header: 100 samples give 200 data bytes and a 244-byte
  // image.
  const uint32_t data_size = static_cast<uint32_t>(samples.mono.size() * 2);
  std::vector<uint8_t> out(44 + data_size);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
  std::memcpy(&out[0], "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the image, hence 36 and not 44.
  put32(4, 36 + data_size);
  std::memcpy(&out[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, static_cast<uint32_t>(samples.rate));
  put32(28, static_cast<uint32_t>(samples.rate * 2));
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&out[36], "data", 4);
  put32(40, data_size);
  for (size_t i = 0; i < samples.mono.size(); ++i) {
    // The clamp keeps a sample such as 1.2 from overflowing int16_t.
    const auto v =
        static_cast<int16_t>(std::lround(std::clamp(samples.mono[i], -1.f, 1.f) * 32767));
    put16(44 + i * 2, static_cast<uint16_t>(v));
  }
  return out;
}
}  // namespace

SdlAudio::SdlAudio(ClipRegistry& clips, Logger& log) : clips_(clips), log_(log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.Warning(std::string("No audio device, running silent: ") + SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log_.Warning(std::string("No audio device, running silent: ") + Mix_GetError());
    // Both inits are undone here because the destructor does nothing while open_ is false.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  // Reads back the format in use, which Chunk needs to turn bytes into seconds.
  Mix_QuerySpec(&rate_, &format_, &channels_);
  Mix_AllocateChannels(kChannels);
  // Reserved channels are passed over when Play asks for any free one (-1), so effects can't take
  // a loop channel. The group covers channels 2 to 23, so the search for the oldest effect never
  // picks a loop.
  Mix_ReserveChannels(kLoopChannels);
  Mix_GroupChannels(kLoopChannels, kChannels - 1, kEffectGroup);
  owner_.assign(kChannels, 0);
  log_.Info("Audio open: " + std::to_string(rate_) + " Hz, " + std::to_string(channels_) +
            " channels");
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  // Channels stop before the chunks they read from are freed, and the chunks go while the mixer is
  // still open.
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A failed load is cached as null too, so a bad clip is logged once and not tried again.
Mix_Chunk* SdlAudio::Chunk(const std::string& name) {
  auto it = chunks_.find(name);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = nullptr;
  const ClipRegistry::Entry* entry = clips_.Find(name);
  if (!entry) {
    log_.Warning("No sound registered for clip " + name);
  } else if (const ClipSamples* samples = clips_.Samples(name)) {
    const std::vector<uint8_t> wav = WavBytes(*samples);
    // The samples are converted into the chunk's own buffer during this call, so wav need not
    // outlive it; the final 1 has the mixer close the stream.
    chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  } else {
    chunk = Mix_LoadWAV(entry->path.c_str());
  }
  if (entry && !chunk) log_.Warning("Sound " + name + " not loaded: " + Mix_GetError());
  if (chunk && rate_ > 0 && channels_ > 0) {
    const int bytes = SDL_AUDIO_BITSIZE(format_) / 8;
    // alen is in bytes of the output format: at 44100 Hz, 2 channels and 16 bits, 176400 bytes
    // make one second.
    clips_.SetLength(name, static_cast<float>(chunk->alen) / (rate_ * channels_ * bytes));
  }
  chunks_[name] = chunk;
  return chunk;
}

void SdlAudio::Preload() {
  if (!open_) return;
  const std::vector<std::string> names = clips_.Names();
  size_t loaded = 0;
  for (const std::string& name : names)
    if (Chunk(name)) ++loaded;
  log_.Info("Sounds loaded: " + std::to_string(loaded) + " of " + std::to_string(names.size()));
}

int SdlAudio::FreeLoopChannel() const {
  for (int c = 0; c < kLoopChannels; ++c)
    if (!Mix_Playing(c)) return c;
  return 0;  // all busy: the newest loop takes over the first
}

void SdlAudio::Play(const platform::SoundPlay& play) {
  if (!open_) return;
  // Looked up before Stop, so a clip that can't be loaded leaves the source's current sound
  // playing.
  Mix_Chunk* chunk = Chunk(play.clip.name);
  if (!chunk) return;
  Stop(play.source);  // a source plays one clip at a time
  int channel = -1;
  if (play.loop) {
    channel = Mix_PlayChannel(FreeLoopChannel(), chunk, -1);
  } else {
    channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      // Every effect channel busy: the oldest effect makes room.
      const int oldest = Mix_GroupOldest(kEffectGroup);
      if (oldest >= 0) {
        Mix_HaltChannel(oldest);
        channel = Mix_PlayChannel(oldest, chunk, 0);
      }
    }
  }
  if (channel < 0 || channel >= static_cast<int>(owner_.size())) return;
  // A channel keeps the volume of its previous sound, so it must be set on every play.
  Mix_Volume(channel, MixVolume(play.volume));
  // Replacing the entry detaches the previous source: its later Stop or Change no longer reaches
  // this channel.
  owner_[channel] = play.source;
}

void SdlAudio::Stop(int source) {
  if (!open_) return;
  for (size_t c = 0; c < owner_.size(); ++c) {
    if (owner_[c] != source) continue;
    owner_[c] = 0;
    // The channel may have finished and been reused; only stop our sound.
    Mix_HaltChannel(static_cast<int>(c));
  }
}

// A finished sound keeps its owner_ entry, so this may set the volume of an idle channel; the next
// Play there sets it afresh.
void SdlAudio::Change(int source, float volume, float /*pitch*/) {
  if (!open_) return;
  for (size_t c = 0; c < owner_.size(); ++c)
    if (owner_[c] == source) Mix_Volume(static_cast<int>(c), MixVolume(volume));
}

void SdlAudio::SetPaused(bool paused) {
  if (!open_) return;
  if (paused)
    Mix_Pause(-1);
  else
    Mix_Resume(-1);
}

int SdlAudio::playingChannels() const {
  return open_ ? Mix_Playing(-1) : 0;
}

}  // namespace zelmora::engine::sdl
