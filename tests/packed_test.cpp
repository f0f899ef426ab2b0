// The patcher carrying its files compressed against the same files carried
// plain: a large file written as it is decoded, small ones decoded a frame
// at a time, and the same tree left, whatever stops the run part-way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

const char kLarge[] = "Quorlam/large/big.dat";
const char kSmall[] = "Quorlam/small/file3.dat";

// A game with the map and two of the set's names holding the game's own
// files, one of them the large one.
void Lay(const TempDir& dir, const std::string& map) {
  WriteFile(dir / kTarget, map);
  WriteFile(dir / kLarge, "the game's own large file");
  WriteFile(dir / kSmall, "the game's own small file");
}

// The tree but the record, whose entries tell of every run that wrote them.
std::map<std::string, std::string> TreeButRecord(const std::string& dir) {
  std::map<std::string, std::string> tree = ReadTree(dir);
  tree.erase(kRecordShown);
  for (auto it = tree.begin(); it != tree.end();)
    it = it->first.rfind("zelQuorlamPatch-", 0) == 0 ? tree.erase(it) : std::next(it);
  return tree;
}

std::string Differences(const std::map<std::string, std::string>& want,
                        const std::map<std::string, std::string>& got) {
  std::ostringstream out;
  for (const auto& w : want)
    if (!got.count(w.first) || got.at(w.first) != w.second) out << "  " << w.first << " differs or is missing\n";
  for (const auto& g : got)
    if (!want.count(g.first)) out << "  " << g.first << " is more\n";
  return out.str();
}

class PackedSet : public testing::Test {
 protected:
  void SetUp() override {
    map_ = RandomBytes(kOffset + 500, 41);
    Lay(plain_, map_);
    RunResult r = RunPatcher(ZQ_PROGRAM_PLAIN, plain_.path(), "oo");
    ASSERT_NE(r.output.find(Msg(17, "46", "46")), std::string::npos) << r.output;
    plain_output_ = r.output;
    want_ = TreeButRecord(plain_.path());
  }

  std::string map_;
  TempDir plain_;
  std::string plain_output_;
  std::map<std::string, std::string> want_;
};

TEST_F(PackedSet, LeavesTheTreeThePlainArchiveLeavesAndSaysTheSame) {
  TempDir packed;
  Lay(packed, map_);
  RunResult r = RunPatcher(ZQ_PROGRAM_PACKED, packed.path(), "oo");
  EXPECT_EQ(r.output, plain_output_);
  EXPECT_TRUE(ReadTree(packed.path()) == ReadTree(plain_.path()))
      << Differences(ReadTree(plain_.path()), ReadTree(packed.path()));
  EXPECT_EQ(ReadFile(packed / (std::string(kLarge) + ".bak")), "the game's own large file");
  // A run again finds every file new.
  r = RunPatcher(ZQ_PROGRAM_PACKED, packed.path(), "oo");
  EXPECT_NE(r.output.find(Msg(17, "46", "46")), std::string::npos) << r.output;
  EXPECT_TRUE(TreeButRecord(packed.path()) == want_);
}

// Decoding takes the memory set aside once, whatever the set holds: the
// run's peak, read while it waits for its last key, stays under 16 MiB.
TEST_F(PackedSet, DecodesInLessThan16MiB) {
#ifdef ZQ_SANITIZED
  GTEST_SKIP() << "a sanitized build's memory is the sanitizer's";
#endif
  TempDir dir;
  Lay(dir, map_);
  Child child = Spawn(ZQ_PROGRAM_PACKED, dir.path());
  std::string seen;
  ASSERT_EQ(write(child.keys, "oo", 2), 2);
  ASSERT_TRUE(ReadUntil(child, Msg(17, "46", "46"), &seen)) << seen;
  std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
  long peak_kib = -1;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_kib = std::stol(line.substr(6));
  Finish(child, seen);
  ASSERT_GT(peak_kib, 0);
  EXPECT_LT(peak_kib, 16 * 1024);
}

// Killed at each write of the run in turn (the large file's pieces, each
// frame's files, the backups, the record), the patcher leaves every file
// old or wholly new, the game's own kept; run again, it ends with the tree
// of a run never stopped.
TEST_F(PackedSet, KilledAtAnyWriteTheNextRunEndsAsIfNeverStopped) {
  std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  int writes = 0;
  {
    TempDir counted, logs;
    Lay(counted, map_);
    RunPatcher(strace, counted.path(), "oo", false,
               {"-f", "-o", logs / "writes.log", "-e", "trace=pwrite64", ZQ_PROGRAM_PACKED});
    std::ifstream in(logs / "writes.log");
    for (std::string line; std::getline(in, line);) writes += line.find("pwrite64(") != std::string::npos;
  }
  ASSERT_GT(writes, 20);
  const std::string large = ReadFile(plain_ / kLarge);
  for (int when = 1; when <= writes; ++when) {
    TempDir dir;
    Lay(dir, map_);
    RunPatcher(strace, dir.path(), "oo", false,
               {"-f", "-o", "/dev/null", "-e", "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(when),
                ZQ_PROGRAM_PACKED});
    std::string now = ReadFile(dir / kLarge);
    EXPECT_TRUE(now == "the game's own large file" || now == large) << when << ": the large file is cut";
    if (now == large) {
      EXPECT_EQ(ReadFile(dir / (std::string(kLarge) + ".bak")), "the game's own large file") << when;
    }
    std::string small = ReadFile(dir / kSmall);
    EXPECT_TRUE(small == "the game's own small file" || small == want_.at(kSmall)) << when;
    RunResult r = RunPatcher(ZQ_PROGRAM_PACKED, dir.path(), "oo");
    EXPECT_NE(r.output.find(Msg(17, "46", "46")), std::string::npos) << when << ": " << r.output;
    std::map<std::string, std::string> got = TreeButRecord(dir.path());
    EXPECT_TRUE(got == want_) << when << "\n" << Differences(want_, got);
  }
}

}  // namespace
