// The embedded data on Linux and other POSIX systems: the payloads and the
// catalogue are laid into the executable by the build's payload object.
#include <stdint.h>

#include "catalogue.h"
#include "platform/platform.h"

extern "C" {
extern const unsigned char zq_payload_100[], zq_payload_100_end[];
extern const unsigned char zq_payload_101[], zq_payload_101_end[];
extern const unsigned char zq_payload_102[], zq_payload_102_end[];
extern const unsigned char zq_catalogue[], zq_catalogue_end[];
}

namespace zq {
namespace host {

const unsigned char* FindPayload(int number, int* size) {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
  if (number == 100) {
    begin = zq_payload_100;
    end = zq_payload_100_end;
  } else if (number == 101) {
    begin = zq_payload_101;
    end = zq_payload_101_end;
  } else if (number == 102) {
    // The map's record, only when the build was given the map. Compared as
    // numbers: two arrays' addresses may be taken to differ always.
    if (reinterpret_cast<uintptr_t>(zq_payload_102_end) == reinterpret_cast<uintptr_t>(zq_payload_102))
      return nullptr;
    begin = zq_payload_102;
    end = zq_payload_102_end;
  } else {
    return nullptr;
  }
  *size = static_cast<int>(end - begin);
  return begin;
}

int LoadText(int number, char* out, int out_size) {
  return CatalogueText(zq_catalogue, static_cast<int>(zq_catalogue_end - zq_catalogue), number, out,
                       out_size);
}

}  // namespace host
}  // namespace zq
