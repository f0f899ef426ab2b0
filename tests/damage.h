// Programs damaged as a download can damage them: a byte changed inside one
// of their payloads, or the file cut short.
#ifndef ZQ_TESTS_DAMAGE_H
#define ZQ_TESTS_DAMAGE_H

#include <string>

#include "messages.h"
#include "run_util.h"

namespace zq_e2e {

/// What each program shows when it finds itself damaged, answered yes.
inline const std::string kDamagedPatch = kOpening + Msg(25) + kCancelled;
inline const std::string kDamagedTakeBack = "zelQuorlamUnpatch v1.1\n" + kSeparator + Msg(30) + Msg(31) + Msg(25) +
                                            kSeparator + Msg(32) + kSeparator + Msg(5);

/// Where `part` lies in `program`'s bytes; npos when it is not there, or is
/// there twice (the test could not say which of them it changed).
inline size_t FindOnce(const std::string& program, const std::string& part) {
  size_t at = program.find(part);
  if (at == std::string::npos || program.find(part, at + 1) != std::string::npos) return std::string::npos;
  return at;
}

/// The UTF-16 units of text `number` in a compiled catalogue (records of a
/// 16-bit number, a 16-bit count of units, the units): what both programs
/// carry of it, the Linux one in that blob, the Windows one in its string
/// table.
inline std::string CatalogueUnits(const std::string& blob, int number) {
  for (size_t at = 0; at + 4 <= blob.size();) {
    int id = static_cast<unsigned char>(blob[at]) | static_cast<unsigned char>(blob[at + 1]) << 8;
    size_t units = static_cast<unsigned char>(blob[at + 2]) | static_cast<unsigned char>(blob[at + 3]) << 8;
    if (id == number) return blob.substr(at + 4, 2 * units);
    at += 4 + 2 * units;
  }
  return "";
}

/// A copy of `program` in `dir` with one byte changed in the middle of
/// `part`, which it must hold once; "" when it does not.
inline std::string CopyWithByteChanged(const std::string& program, const std::string& part,
                                       const std::string& dir) {
  std::string bytes = ReadFile(program);
  size_t at = FindOnce(bytes, part);
  if (part.empty() || at == std::string::npos) return "";
  bytes[at + part.size() / 2] ^= 0x01;
  std::string copy = InstallProgram(program, dir);
  WriteFile(copy, bytes);
  return copy;
}

/// A copy of `program` in `dir` holding only its first `size` bytes.
inline std::string CopyCutShort(const std::string& program, size_t size, const std::string& dir) {
  std::string copy = InstallProgram(program, dir);
  WriteFile(copy, ReadFile(program).substr(0, size));
  return copy;
}

}  // namespace zq_e2e

#endif
