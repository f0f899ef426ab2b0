// The patch maker's path through the real build: the build's check refuses
// each file set that would fail a player, saying why; a program built from a
// folder installs that folder's tree, and again once the folder changes; the
// README's commands, run as written in a fresh clone, make both programs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>

#include "archive_bytes.h"
#include "run_util.h"
#include "sample_tree.h"

namespace {

using namespace zq_e2e;
using zq_bytes::Archive;

const long long kOffset = 9260772;
const char kMap[] = "Quorlam/maps/sp_dax_3.bsp";
const char kBlock[] = "XYZ";

// A command line run by bash in `dir`: both output streams, and the status.
RunResult Shell(const std::string& dir, const std::string& commands) {
  return RunPatcher("/bin/bash", dir, "", false, {"-c", "set -e -o pipefail\n{\n" + commands + "\n} 2>&1"});
}

// Where `program` is on the PATH, or "".
std::string Which(const std::string& program) {
  RunResult r = Shell("/", "command -v " + program);
  if (r.status != 0 || r.output.empty()) return "";
  return r.output.substr(0, r.output.find('\n'));
}

// Runs `program` (under Wine when it is a Windows one) on an installation
// holding only the map, answering yes, and expects it to correct the map and
// install `folder`'s tree, file for file.
void ExpectInstallsTheTree(const std::string& program, const std::string& folder) {
  SCOPED_TRACE(program);
  TempDir install;
  const std::string map(static_cast<size_t>(kOffset) + 100, 'M');
  WriteFile(install / kMap, map);
  bool windows = program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
  // Wine maps the program's names to the disk's in the locale's character
  // set: a machine with no locale of its own gets UTF-8, as players' have.
  RunResult r = windows ? RunPatcher("/usr/bin/env", install.path(), "ook", false,
                                     {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", Which("wine"), program})
                        : RunPatcher(program, install.path(), "ook");
  ASSERT_EQ(r.status, 0) << r.output;
  // The archive holds files: a folder left empty is not in it.
  std::set<std::string> expected = {kMap, std::string(kMap) + ".bak"};
  for (const std::string& p : ListTree(folder))
    if (p.back() != '/') expected.insert(p);
  std::set<std::string> installed;
  for (const std::string& p : ListTree(install.path()))
    if (p.back() != '/') installed.insert(p);
  EXPECT_EQ(installed, expected);
  for (const std::string& p : ListTree(folder))
    if (p.back() != '/' && Exists(install / p)) {
      EXPECT_EQ(ReadFile(install / p), ReadFile(folder + "/" + p)) << p;
    }
  EXPECT_EQ(ReadFile(install / (std::string(kMap) + ".bak")), map);
  EXPECT_EQ(ReadFile(install / kMap).substr(static_cast<size_t>(kOffset), 4), std::string(kBlock) + "M");
}

// A stripped program has no symbol table and no debug information.
void ExpectStripped(const std::string& program) {
  std::string bytes = ReadFile(program);
  EXPECT_EQ(bytes.find(std::string(".symtab\0", 8)), std::string::npos) << program;
  EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << program;
}

// One build of the project, with no tests of its own, shared by the cases:
// each configures it anew with its settings, so the tools are built once.
class BuildTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteFile(*dir_ / "block.bin", kBlock);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Configures the build with `settings` (the others reset) and builds
  // `target`: the output of both steps, and the first failing status.
  static RunResult Build(const std::string& settings, const std::string& target) {
    std::string build = *dir_ / "build";
    return Shell(dir_->path(),
                 "'" ZQ_CMAKE "' -S '" ZQ_SOURCE_DIR "' -B '" + build + "' -DZQ_TESTS=OFF" +
                     " -DPATCH_CORRECTION_BLOCK=block.bin -DPATCH_ARCHIVE= -DPATCH_FILES= -DPATCH_TARGET="
                     " -DPATCH_UNCHECKED=OFF " + settings + "\n'" ZQ_CMAKE "' --build '" + build +
                     "' -j2 --target " + target);
  }

  static TempDir* dir_;
};

TempDir* BuildTest::dir_ = nullptr;

TEST_F(BuildTest, RefusesFileSetsThatWouldFailAPlayerSayingWhy) {
  const TempDir& data = *dir_;
  const std::string manifest = "quorlam\\a.txt\tfiles/a.txt\n";
  WriteFile(data / "manifest.txt", manifest);
  WriteFile(data / "cut.bin", Archive({{"a.txt", "x"}}).substr(0, 14));
  WriteFile(data / "none.bin", Archive({}));
  WriteFile(data / "forbidden.bin", Archive({{"what?.txt", "x"}}));
  WriteFile(data / "case.bin", Archive({{"Same.txt", "x"}, {"same.TXT", "y"}}));
  WriteFile(data / "file-folder.bin", Archive({{"x\\y", "x"}, {"x\\y\\z", "y"}}));
  WriteFile(data / "backup.bin", Archive({{"w\\v", "x"}, {"w\\v.bak", "y"}}));
  WriteFile(data / "map.bin", Archive({{"quorlam\\maps\\SP_DAX_3.bsp", "x"}}));
  WriteFile(data / "good.bin", Archive({{"a.txt", "x"}}));
  WriteFile(data / "linked/a.txt", "x");
  ASSERT_EQ(symlink("a.txt", (data / "linked/b.txt").c_str()), 0);
  WriteFile(data / "backups/w/v", "x");
  WriteFile(data / "backups/w/v.bak", "y");
  WriteFile(data / "short.map", std::string(static_cast<size_t>(kOffset) + 2, 'M'));
  const std::pair<std::string, std::string> cases[] = {
      {"-DPATCH_ARCHIVE=manifest.txt",
       "manifest.txt: its entry count, " +
           std::to_string(zq::GetInt32(reinterpret_cast<const unsigned char*>(manifest.data()))) +
           ", is more than its " + std::to_string(manifest.size()) + " bytes can hold"},
      {"-DPATCH_ARCHIVE=cut.bin", "cut.bin: entry 1 \"a.txt\": its data runs past the end of the archive"},
      {"-DPATCH_ARCHIVE=none.bin", "none.bin: the archive holds no file"},
      {"-DPATCH_ARCHIVE=forbidden.bin", "entry 1 \"what?.txt\": the name holds '?', which Windows forbids"},
      {"-DPATCH_ARCHIVE=case.bin", "entry 2 \"same.TXT\": it has the same name as entry 1"},
      {"-DPATCH_ARCHIVE=file-folder.bin", "entry 2 \"x\\y\\z\": it needs the folder \"x\\y\""},
      {"-DPATCH_ARCHIVE=backup.bin", "entry 2 \"w\\v.bak\": it is the backup name of entry 1"},
      {"-DPATCH_ARCHIVE=map.bin", "it is the map the correction block is written into"},
      {"-DPATCH_FILES=linked", "linked/b.txt: it is a symbolic link"},
      {"-DPATCH_FILES=backups", "backups/w/v.bak: it is the backup name of"},
      {"-DPATCH_ARCHIVE=good.bin -DPATCH_TARGET=" + data / "short.map", "ends 1 bytes past the end of the map"},
      {"-DPATCH_ARCHIVE=missing.bin", "PATCH_ARCHIVE: there is no file"},
      {"-DPATCH_FILES=missing", "PATCH_FILES: there is no folder"},
      {"-DPATCH_FILES=linked -DPATCH_ARCHIVE=good.bin", "PATCH_FILES and PATCH_ARCHIVE both give the file set"},
  };
  for (const auto& c : cases) {
    RunResult r = Build(c.first, "zelQuorlamPatch_payload");
    EXPECT_NE(r.status, 0) << c.first;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << c.first << "\n" << r.output;
  }
  // Data made malformed on purpose goes in when asked for.
  EXPECT_EQ(Build("-DPATCH_ARCHIVE=cut.bin -DPATCH_UNCHECKED=ON", "zelQuorlamPatch_payload").status, 0);
}

TEST_F(BuildTest, AProgramBuiltFromAFolderInstallsItsTreeAndFollowsItsChanges) {
  std::string files = *dir_ / "files";
  MakeSampleTree(files);
  std::string program = *dir_ / "build/zelQuorlamPatch";
  RunResult r = Build("-DPATCH_FILES=files", "zelQuorlamPatch");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Program built: " + program + " ("), std::string::npos) << r.output;
  ExpectStripped(program);
  ExpectInstallsTheTree(program, files);

  // A file changed, one removed, one added: the next build packs them.
  WriteFile(files + "/empty.dat", "no longer empty");
  ASSERT_EQ(unlink((files + "/Quorlam/ÉLDER/cœur.txt").c_str()), 0);
  WriteFile(files + "/Quorlam/new/neuf.txt", "new");
  r = Shell(dir_->path(), "'" ZQ_CMAKE "' --build build -j2 --target zelQuorlamPatch");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectInstallsTheTree(program, files);
}

// The commands marked in the README, as a fresh clone's text gives them.
std::string ReadmeCommands(const std::string& readme) {
  std::string text = ReadFile(readme);
  size_t marker = text.find("<!-- tests/maker_test.cpp runs these commands as written -->");
  if (marker == std::string::npos) return "";
  size_t start = text.find("```sh\n", marker);
  size_t end = text.find("\n```", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  return text.substr(start + 6, end - start - 6);
}

TEST(PatchMaker, TheReadmeCommandsMakeBothProgramsFromAFreshClone) {
  if (Which("git").empty() || !Exists(ZQ_SOURCE_DIR "/.git")) GTEST_SKIP() << "no git, or the sources are no git clone";
  TempDir dir;
  std::string clone = dir / "clone";
  RunResult cloned = Shell(dir.path(), "git clone --quiet '" ZQ_SOURCE_DIR "' clone");
  ASSERT_EQ(cloned.status, 0) << cloned.output;
  MakeSampleTree(clone + "/my-patch/files");
  WriteFile(clone + "/my-patch/block.bin", kBlock);
  std::string commands = ReadmeCommands(clone + "/README.md");
  ASSERT_FALSE(commands.empty()) << "no marked commands in the README";
  RunResult made = Shell(clone, commands);
  ASSERT_EQ(made.status, 0) << made.output;

  std::string linux_program = clone + "/build-patch/zelQuorlamPatch";
  EXPECT_NE(made.output.find(linux_program + " ("), std::string::npos) << made.output;
  ExpectStripped(linux_program);
  ExpectInstallsTheTree(linux_program, clone + "/my-patch/files");
  // Its take-back program, made beside it.
  EXPECT_NE(made.output.find(clone + "/build-patch/zelQuorlamUnpatch ("), std::string::npos) << made.output;
  ExpectStripped(clone + "/build-patch/zelQuorlamUnpatch");

  if (Which("x86_64-w64-mingw32-g++-posix").empty()) GTEST_SKIP() << "MinGW-w64 is not installed: no Windows program";
  std::string windows_program = clone + "/build-patch-windows/zelQuorlamPatch.exe";
  EXPECT_NE(made.output.find(windows_program + " ("), std::string::npos) << made.output;
  ExpectStripped(windows_program);
  EXPECT_NE(made.output.find(clone + "/build-patch-windows/zelQuorlamUnpatch.exe ("), std::string::npos)
      << made.output;
  ExpectStripped(clone + "/build-patch-windows/zelQuorlamUnpatch.exe");
  if (Which("wine").empty()) GTEST_SKIP() << "Wine is not installed: the Windows program is not run";
  setenv("WINEPREFIX", ZQ_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  unsetenv("DISPLAY");
  ExpectInstallsTheTree(windows_program, clone + "/my-patch/files");
}

}  // namespace
