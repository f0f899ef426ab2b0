// Memory on Linux: addresses reserved in one range, made usable as they
// are needed, so that nothing in them ever moves.
#include <stddef.h>
#include <sys/mman.h>

#include "platform/platform.h"
#include "platform/posix_host.h"

namespace zq {
namespace host {

char* ReserveMemory(size_t size, size_t* reserved) {
  *reserved = 0;
  // Addresses only: nothing counts against the system's memory until it is
  // made usable. A system that refuses so much (a limit on the address
  // space) is asked for half, down to 16 MiB.
  const size_t kLeast = static_cast<size_t>(16) << 20;
  for (size_t ask = size; ask > 0; ask /= 2) {
    void* at = mmap(nullptr, ask, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at != MAP_FAILED) {
      *reserved = ask;
      return static_cast<char*>(at);
    }
    if (ask / 2 < kLeast) break;
  }
  return nullptr;
}

bool CommitMemory(char* at, size_t size) {
  // Pages of an anonymous mapping are zeros until written.
  return mprotect(at, size, PROT_READ | PROT_WRITE) == 0;
}

}  // namespace host
}  // namespace zq
