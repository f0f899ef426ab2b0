// Memory on Windows: addresses reserved at once, pages committed as needed.
#include <stddef.h>
#include <windows.h>

#include "platform/platform.h"

namespace zq {
namespace host {

char* ReserveMemory(size_t size, size_t* reserved) {
  *reserved = 0;
  // Where the system grants fewer addresses (a 32-bit view, a small page
  // file), half as many, and so on down to a floor.
  const size_t kFloor = static_cast<size_t>(16) << 20;
  for (size_t ask = size;; ask /= 2) {
    void* at = VirtualAlloc(nullptr, ask, MEM_RESERVE, PAGE_READWRITE);
    if (at != nullptr) {
      *reserved = ask;
      return static_cast<char*>(at);
    }
    if (ask / 2 < kFloor) return nullptr;
  }
}

bool CommitMemory(char* at, size_t size) {
  return size == 0 || VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

}  // namespace host
}  // namespace zq
