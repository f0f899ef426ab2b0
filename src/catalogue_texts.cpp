/*
 * Converts the native units the host returns for a number; null or no units leaves an empty
 * string.
 */
#include "catalogue.h"
#include "platform/platform.h"

namespace zq {

int LoadText(int number, char* out, int out_size) {
  if (out == nullptr || out_size <= 0) return 0;
  out[0] = '\0';
  int units = 0;
  const unsigned short* text = host::RawText(number, &units);
  return text != nullptr && units > 0 ? TextOfUnits(nullptr, text, units, out, out_size) : 0;
}

}  // namespace zq
