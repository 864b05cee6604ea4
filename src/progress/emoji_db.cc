/*
 * Looks up emojis with a bounds check; the returned pointer refers into `emojis`, so changing that
 * list can invalidate it.
 */
#include "progress/emoji_db.h"

#include "engine/log.h"

namespace zelmora {

const Emoji* EmojiDB::GetEmojiAtIndex(int index) const {
  if (index < 0 || index >= GetEmojisCount()) {
    engine::LogError("No emoji at index " + std::to_string(index));
    return nullptr;
  }
  return &emojis[index];
}

}  // namespace zelmora
