#pragma once
// The emoji animations of the in-match emoji messages. Matches send emojis by
// their index in `emojis`, so every device must hold the same list.

#include <string>
#include <vector>

#include "core/persistent_singleton.h"
#include "engine/picture.h"

namespace zelmora {

struct Emoji {
  std::string name;
  std::vector<engine::Picture> sprites;  // animation frames, in order
  engine::Picture thumbnail;             // shown in the emoji picker
  float frameSeconds = 0.1f;             // how long each frame shows
};

class EmojiDB : public PersistentSingleton<EmojiDB> {
 public:
  // Scene data (see catalog_assets.h).
  std::vector<Emoji> emojis;

  int GetEmojisCount() const { return static_cast<int>(emojis.size()); }
  // The emoji at `index`. An index outside the catalogue (a peer's message
  // may carry any number) is logged and gives null.
  const Emoji* GetEmojiAtIndex(int index) const;
};

}  // namespace zelmora
