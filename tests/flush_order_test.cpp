// What a power cut would find: the patcher's own system calls, watched with
// strace, show every new content and backup on disk before any file
// changes, and everything on disk before the totals show.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

// A name the patcher writes beside a file before moving it into place (or
// swapping names with it).
bool IsNeighbour(const std::string& path) {
  return path.size() > 8 &&
         (path.compare(path.size() - 8, 8, ".zq-part") == 0 || path.compare(path.size() - 8, 8, ".zq-swap") == 0);
}

TEST(FlushOrder, NothingChangesBeforeWhatItNeedsIsOnDisk) {
  std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  std::vector<StandIn> files = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
  WriteFile(dir / kTarget, RandomBytes(kOffset + 300, 21));
  for (size_t i : {0u, 7u, 33u}) WriteFile(dir / files[i].relative, "installed " + files[i].name);
  std::string log = dir / "trace.log";
  // A sanitized build's leak check cannot run under a tracer; nothing else
  // of it changes.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  RunResult r = RunPatcher(strace, dir.path(), "oo", false,
                           {"-o", log, "-s", "80", "-e",
                            "trace=openat,write,pwrite64,copy_file_range,close,fsync,syncfs,"
                            "linkat,rename,renameat2",
                            ZQ_PROGRAM});
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_NE(r.output.find(Msg(17, "34", "34")), std::string::npos);

  // Files written and not yet flushed, by name ("fd N" for unnamed ones).
  std::map<int, std::string> open_files;
  std::set<std::string> unflushed;
  bool placed_since_sync = false;
  int placings = 0, syncs = 0;
  const std::regex open_re(R"re(^openat\(AT_FDCWD, "([^"]*)", ([^,)]*).*= (\d+)$)re");
  const std::regex fd_call_re(R"re(^(write|pwrite64|close|fsync|syncfs)\((\d+)[,)])re");
  const std::regex copy_re(R"re(^copy_file_range\(\d+, NULL, (\d+),)re");
  // A new file is named from its descriptor: linkat(N, "", ...) or, where
  // the system refuses that, through /proc/self/fd/N.
  const std::regex place_re(
      R"re(^(rename|renameat2|linkat)\((?:AT_FDCWD, |(\d+), )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)")re");
  std::ifstream in(log);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, open_re)) {
      std::string path = m[1];
      if (path.rfind("zelQuorlamPatch-", 0) == 0)
        open_files[std::stoi(m[3])] = "the record";
      else if (IsNeighbour(path) || m[2].str().find("O_TMPFILE") != std::string::npos)
        open_files[std::stoi(m[3])] = IsNeighbour(path) ? path : "fd " + m[3].str();
    } else if (std::regex_search(line, m, copy_re)) {
      if (open_files.count(std::stoi(m[1]))) unflushed.insert(open_files[std::stoi(m[1])]);
    } else if (std::regex_search(line, m, place_re)) {
      std::string from = m[2].matched ? "/proc/self/fd/" + m[2].str() : m[3].str(), to = m[4];
      // A backup linked beside its name changes nothing yet.
      if (IsNeighbour(to) && !IsNeighbour(from)) continue;
      EXPECT_TRUE(unflushed.empty()) << line << "\n  before it reached the disk: " << *unflushed.begin();
      // A new file named from its descriptor is no longer written to.
      if (from.rfind("/proc/self/fd/", 0) == 0) unflushed.erase("fd " + from.substr(14));
      placed_since_sync = true;
      ++placings;
    } else if (std::regex_search(line, m, fd_call_re)) {
      std::string call = m[1];
      int fd = std::stoi(m[2]);
      if (call == "write" && fd == 1) {
        // What the player reads comes after what it reports is on disk.
        if (line.find("sur 34") != std::string::npos || line.find("Fichier trouv") != std::string::npos) {
          EXPECT_TRUE(unflushed.empty()) << line;
          EXPECT_FALSE(placed_since_sync) << line;
        }
      } else if (call == "write" || call == "pwrite64") {
        // A write to a file that is none of the program's own (nor the
        // record) is the correction, written in place.
        if (call == "pwrite64" && (!open_files.count(fd) || open_files[fd] == "the map")) {
          // The correction writes in place: its backup must be whole on disk.
          EXPECT_TRUE(unflushed.empty()) << line;
          EXPECT_FALSE(placed_since_sync) << line;
          open_files[fd] = "the map";
        }
        if (open_files.count(fd)) unflushed.insert(open_files[fd]);
      } else if (call == "fsync") {
        if (open_files.count(fd)) unflushed.erase(open_files[fd]);
      } else if (call == "syncfs") {
        unflushed.clear();
        placed_since_sync = false;
        ++syncs;
      } else if (call == "close") {
        open_files.erase(fd);
      }
    }
  }
  // The watch saw the run: every file placed, and flushes between.
  EXPECT_GE(placings, 34 + 1);
  EXPECT_GE(syncs, 2);
}

}  // namespace
