#include "engine/pool.h"

#include <array>
#include <utility>

namespace zelmora::engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = kMaxPooledBytes / kGrain;

struct FreeBlock {
  FreeBlock* next;
};

// One thread's free lists. Trivially destructible, so a block freed while
// the thread's other objects are destroyed still finds them; the reaper,
// made when the first block is kept, releases the blocks and closes them.
struct FreeLists {
  std::array<FreeBlock*, kClasses> head;
  std::array<std::size_t, kClasses> count;
  bool armed, closed;
};
thread_local FreeLists lists{};

struct Reaper {
  ~Reaper() {
    lists.closed = true;
    for (FreeBlock*& block : lists.head) {
      while (block) ::operator delete(std::exchange(block, block->next));
    }
  }
};

void Arm() {
  thread_local Reaper reaper;
  (void)reaper;
  lists.armed = true;
}

// Size class of a block of `bytes` (1 and up): blocks of 1-16 bytes are
// class 0, 17-32 class 1, and so on.
std::size_t ClassOf(std::size_t bytes) {
  return (bytes - 1) / kGrain;
}

}  // namespace

void* PoolAllocate(std::size_t bytes) {
  if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes) return ::operator new(bytes);
  const std::size_t c = ClassOf(bytes);
  if (FreeBlock* block = lists.head[c]) {
    lists.head[c] = block->next;
    --lists.count[c];
    return block;
  }
  return ::operator new((c + 1) * kGrain);
}

void PoolFree(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (!kPooled || bytes == 0 || bytes > kMaxPooledBytes) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = ClassOf(bytes);
  if (lists.closed || lists.count[c] >= kMaxFreeBlocks) {
    ::operator delete(block);
    return;
  }
  if (!lists.armed) Arm();
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = lists.head[c];
  lists.head[c] = free_block;
  ++lists.count[c];
}

}  // namespace zelmora::engine
