// One program at a time in a game folder: a patcher or a take-back program,
// of this patch or another, that finds another run going on in the folder
// says so and changes nothing; the lock goes with its process, so a killed
// run never keeps the next one out, and a finished run leaves no trace of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "installation.h"
#include "messages.h"
#include "run_util.h"
#include "two_runs.h"

namespace {

using namespace zq_e2e;

const Started kPatcher = {"the patcher", ZQ_PROGRAM, {}, false};
const Started kOtherPatcher = {"another patch's patcher", ZQ_PROGRAM_BLOCK1, {}, false};
const Started kTakeBack = {"the take-back program", ZQ_TAKEBACK, {}, true};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A game folder; with `patched`, the patch is in place, for a take-back.
void LayGame(const TempDir& dir, bool patched) {
  WriteFile(dir / kTarget, RandomBytes(kOffset + 4000, 7));
  WriteFile(dir / "Quorlam/maps/other.bsp", "another map");
  if (patched) {
    ASSERT_TRUE(Has(RunPatcher(ZQ_PROGRAM, dir.path(), "oo ").output, Msg(17, "34", "34")));
  }
}

// How a run that was let go on ends: the patcher's totals, or the
// take-back's.
std::string Totals(const Started& program) {
  return program.take_back ? Msg(39, "35", "35") : Msg(17, "34", "34");
}

TEST(OneRunAtATime, ASecondProgramInTheFolderSaysSoAndChangesNothing) {
  const struct {
    const Started& first;
    const Started& second;
  } pairs[] = {
      {kPatcher, kPatcher},      {kPatcher, kOtherPatcher}, {kPatcher, kTakeBack},
      {kTakeBack, kPatcher},     {kTakeBack, kTakeBack},
  };
  for (const auto& p : pairs) {
    std::string label = p.first.what + " held, then " + p.second.what;
    TempDir dir;
    LayGame(dir, p.first.take_back);
    TwoRuns runs = RunWhileHeld(p.first, p.second, dir.path());
    EXPECT_EQ(runs.second, Busy(p.second.take_back)) << label;
    EXPECT_TRUE(runs.unchanged) << label;
    // The first run was never disturbed, and leaves nothing of the lock.
    EXPECT_TRUE(Has(runs.first, Totals(p.first))) << label << "\n" << runs.first;
    EXPECT_FALSE(Exists(dir / kLockFile)) << label;
  }
}

// A run killed outright leaves its lock file, but not the lock: the next run
// takes it and goes on, and removes the file at its end. An interruption
// (Ctrl-C at a key) removes the file itself.
TEST(OneRunAtATime, AKilledRunKeepsNoOneOut) {
  for (const Started* first : {&kPatcher, &kTakeBack}) {
    for (int sig : {SIGKILL, SIGINT}) {
      std::string label = first->what + " ended by signal " + std::to_string(sig);
      TempDir dir;
      LayGame(dir, first->take_back);
      std::string seen;
      Child held = HoldAtAKey(*first, dir.path(), &seen);
      ASSERT_EQ(kill(held.pid, sig), 0);
      EXPECT_EQ(Finish(held, seen).status, 128 + sig) << label;
      EXPECT_EQ(Exists(dir / kLockFile), sig == SIGKILL) << label;
      RunResult next = RunPatcher(ZQ_PROGRAM, dir.path(), "oo ");
      EXPECT_TRUE(Has(next.output, Msg(17, "34", "34"))) << label << "\n" << next.output;
      EXPECT_FALSE(Exists(dir / kLockFile)) << label;
    }
  }
}

}  // namespace
