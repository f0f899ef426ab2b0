// Helpers shared by the unit tests.
#ifndef ZQ_TEST_UTIL_H
#define ZQ_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "disk.h"
#include "platform/platform_fake.h"

namespace zq_test {

/// The program starts again, as a new process of it would, on the disk as
/// it stands: nothing it listed, held or noted before is known to it. Call
/// it between two runs (a patch, then its take-back), and after a test
/// changes names on the fake disk behind the program's back.
inline void NewRun() { zq::disk::BeginRun(); }

/// An empty fake (fake::Reset) and a program that starts afresh on it.
inline void FreshDisk() {
  fake::Reset();
  NewRun();
}

/// A catalogue whose texts show their number and placeholders, e.g.
/// "{6 %s}", so output shows exactly which messages came with which values.
inline void UseTaggedCatalogue() {
  for (int n = 1; n <= 17; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
  fake::texts[6] = "{6 %s}";
  fake::texts[8] = "{8 %1}";
  fake::texts[9] = "{9 %1 %1}";
  fake::texts[14] = "{14 %1}";
  fake::texts[15] = "{15 %s}";
  fake::texts[16] = "{16 %s}";
  fake::texts[17] = "{17 %i %i}";
  fake::texts[18] = "O";
}

/// Output captured from standard output, with each separator line shown as
/// "S".
inline std::string Tagged(const std::string& out) {
  std::string line = "\n" + std::string(50, '-') + "\n";
  std::string result = out;
  for (size_t at; (at = result.find(line)) != std::string::npos;) result.replace(at, line.size(), "S");
  return result;
}

using zq_bytes::Archive;
using zq_bytes::Entry;
using zq_bytes::Int32;

}  // namespace zq_test

#endif
