// Two programs at once in one game folder, as the tests run them: the first
// held at a key read with the folder's lock taken, the second run whole
// meanwhile.
#ifndef ZQ_TESTS_TWO_RUNS_H
#define ZQ_TESTS_TWO_RUNS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "messages.h"
#include "run_util.h"

namespace zq_e2e {

/// The folder's lock file: there while a run holds the lock, or after a run
/// killed outright.
const char kLockFile[] = "zelQuorlamPatch.zq-lock";

/// A program as a test starts it: the file run (the program itself, or
/// Wine) and its arguments.
struct Started {
  std::string what;
  std::string file;
  std::vector<std::string> args;
  bool take_back;
};

/// Starts `program` in `dir`, says yes, and reads what it shows until it
/// waits for a key with the folder's lock taken: the patcher at its second
/// question (the map corrected), the take-back program at its closing key
/// (its work done). What it showed is in `seen`.
inline Child HoldAtAKey(const Started& program, const std::string& dir, std::string* seen) {
  Child child = Spawn(program.file, dir, false, program.args);
  EXPECT_EQ(write(child.keys, "o", 1), 1) << program.what;
  EXPECT_TRUE(ReadUntil(child, program.take_back ? "touche" : "dessus? o/n", seen)) << program.what << ": " << *seen;
  return child;
}

/// What a second program shows, byte for byte, when another run holds the
/// folder.
inline std::string Busy(bool take_back) {
  if (!take_back) return kOpening + Msg(27) + kCancelled;
  return "zelQuorlamUnpatch v1.1\n" + kSeparator + Msg(30) + Msg(31) + Msg(47) + kSeparator + Msg(32) +
         kSeparator + Msg(5);
}

/// What two programs at once showed, and whether the second changed
/// anything.
struct TwoRuns {
  std::string second;  // the second program's screen
  bool unchanged;      // the folder as the held first one left it
  std::string first;   // the first program's screen, once let go on
};

/// Holds `first` in `dir` at a key read, runs `second` there whole (yes,
/// then a key), then lets `first` go on (yes at the patcher's second
/// question, a key to close) to its end.
inline TwoRuns RunWhileHeld(const Started& first, const Started& second, const std::string& dir) {
  TwoRuns runs;
  std::string seen;
  Child held = HoldAtAKey(first, dir, &seen);
  const std::map<std::string, std::string> before = ReadTree(dir);
  runs.second = RunPatcher(second.file, dir, "oo", false, second.args).output;
  runs.unchanged = ReadTree(dir) == before;
  EXPECT_EQ(write(held.keys, "o ", 2), 2);
  runs.first = Finish(held, seen).output;
  return runs;
}

}  // namespace zq_e2e

#endif
