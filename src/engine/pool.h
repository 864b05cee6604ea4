#pragma once
// Small blocks that come and go many times a frame (routine frames and
// records, tweens) are kept on free lists of the thread that freed them and
// handed out again, instead of a trip through malloc each time. Blocks are
// grouped in 16-byte size classes up to kMaxPooledBytes; larger ones go to
// operator new. A thread's lists hold at most kMaxFreeBlocks blocks a class
// and are released when the thread ends. Under AddressSanitizer every block
// goes to operator new, so use after free is still caught.

#include <cstddef>
#include <new>

namespace zelmora::engine {

inline constexpr std::size_t kMaxPooledBytes = 1024;
inline constexpr std::size_t kMaxFreeBlocks = 4096;

// A block of at least `bytes` bytes, aligned for any type up to
// __STDCPP_DEFAULT_NEW_ALIGNMENT__.
void* PoolAllocate(std::size_t bytes);
// Returns a block from PoolAllocate of the same `bytes`.
void PoolFree(void* block, std::size_t bytes) noexcept;

// Standard allocator over the pool (for std::allocate_shared).
template <class T>
struct PoolAllocator {
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace zelmora::engine
