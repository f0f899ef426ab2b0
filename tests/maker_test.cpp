// The patch maker's path through the real build: the build's check refuses
// each file set, block, map and catalogue that would fail a player, saying
// why; a program built from a folder installs that folder's tree, and again
// once the folder changes; a pair is handed out whole or not at all; the
// README's commands, run as written in a fresh clone, make all four programs,
// the same bytes in another clone elsewhere, and signed when asked; a run of
// make-patch.sh that fails, on any machine, leaves the four programs handed
// out before and the settings kept before, and a run's summary tells every
// setting that went in and what in the file set looks wrong.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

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
  std::set<std::string> expected = {kMap, std::string(kMap) + ".bak", kRecordShown};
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
                     " -DPATCH_CATALOGUE= -DPATCH_UNCHECKED=OFF " + settings + "\n'" ZQ_CMAKE "' --build '" + build +
                     "' -j2 --target " + target);
  }

  // Lays the sample tree out in `folder` and makes the programs built from
  // it ready.
  static RunResult BuildSample(const std::string& folder) {
    MakeSampleTree(*dir_ / folder);
    return Build("-DPATCH_FILES=" + folder, "programs");
  }

  // The hand-out step, by hand, of this build's pair into handout/.
  static RunResult HandOut() {
    return Shell(dir_->path(), "'" ZQ_CMAKE "' -DBUILDS=build -DHANDOUT=handout -P '" ZQ_SOURCE_DIR
                               "/cmake/HandOut.cmake'");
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
  WriteFile(data / "corrected.map", std::string(static_cast<size_t>(kOffset), 'M') + kBlock);
  WriteFile(data / "empty.bin", "");
  // The project's catalogue with one fault each.
  const std::string catalogue = ReadFile(ZQ_SOURCE_DIR "/payload/messages.txt");
  std::string number_as_text = catalogue;
  const std::string offset_as_number = "octet à l'offset %1";
  number_as_text.replace(number_as_text.find(offset_as_number), offset_as_number.size(), "octet à l'offset %s");
  WriteFile(data / "number-as-text.txt", number_as_text);
  WriteFile(data / "without-35.txt", catalogue.substr(0, catalogue.find("\n35\t")) + "\n");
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
      {"-DPATCH_ARCHIVE=good.bin -DPATCH_TARGET=" + data / "corrected.map",
       "already holds the correction block at offset 9260772; PATCH_TARGET must be the original map"},
      {"-DPATCH_ARCHIVE=good.bin -DPATCH_CORRECTION_BLOCK=empty.bin", "PATCH_CORRECTION_BLOCK: " +
                                                                          data / "empty.bin" + " is empty"},
      {"-DPATCH_ARCHIVE=good.bin -DPATCH_CATALOGUE=number-as-text.txt",
       "text 8: its placeholder 1 asks for a text (%s), but the program prints it with one number"},
      {"-DPATCH_ARCHIVE=good.bin -DPATCH_CATALOGUE=without-35.txt",
       "the take-back program prints texts 35, 36, 37, 38 and 39, which this catalogue lacks"},
  };
  for (const auto& c : cases) {
    RunResult r = Build(c.first, "zelQuorlamPatch_payload");
    EXPECT_NE(r.status, 0) << c.first;
    EXPECT_NE(r.output.find(c.second), std::string::npos) << c.first << "\n" << r.output;
  }
  // Data made malformed on purpose goes in when asked for.
  EXPECT_EQ(Build("-DPATCH_ARCHIVE=cut.bin -DPATCH_CORRECTION_BLOCK=empty.bin -DPATCH_UNCHECKED=ON",
                  "zelQuorlamPatch_payload").status, 0);
  // An empty path goes back to the project's own file, and says so, where
  // it used to leave the build folder failing on a bare usage line.
  RunResult reset = Build("-DPATCH_ARCHIVE=good.bin -DPATCH_CORRECTION_BLOCK=", "zelQuorlamPatch_payload");
  EXPECT_EQ(reset.status, 0) << reset.output;
  for (const char* setting : {"PATCH_CORRECTION_BLOCK", "PATCH_CATALOGUE"})
    EXPECT_NE(reset.output.find(std::string(setting) + " was given empty: it is back to its default"),
              std::string::npos) << reset.output;
}

TEST_F(BuildTest, AProgramBuiltFromAFolderInstallsItsTreeAndFollowsItsChanges) {
  std::string files = *dir_ / "files";
  std::string program = *dir_ / "build/staging/zelQuorlamPatch";
  RunResult r = BuildSample("files");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Program built: " + program + " ("), std::string::npos) << r.output;
  ExpectStripped(program);
  ExpectInstallsTheTree(program, files);

  // A file changed, one removed, one added: the next build packs them.
  WriteFile(files + "/empty.dat", "no longer empty");
  ASSERT_EQ(unlink((files + "/Quorlam/ÉLDER/cœur.txt").c_str()), 0);
  WriteFile(files + "/Quorlam/new/neuf.txt", "new");
  r = Shell(dir_->path(), "'" ZQ_CMAKE "' --build build -j2 --target programs");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectInstallsTheTree(program, files);
}

// The files a hand-out folder holds (the programs of each system and their
// SHA256SUMS), each with its bytes.
std::map<std::string, std::string> HandedOut(const std::string& handout) {
  std::map<std::string, std::string> files = ReadTree(handout);
  for (auto it = files.begin(); it != files.end();) it = it->second == "<folder>" ? files.erase(it) : std::next(it);
  return files;
}

// SHA256SUMS lists the programs beside it as they are, and the licence of
// the decoder they carry, and the folder holds those and nothing else. The
// licence is its makers' BSD text, with the copyright line the README
// quotes.
void ExpectSumsMatch(const std::string& folder) {
  RunResult r = Shell(folder, "sha256sum -c SHA256SUMS");
  EXPECT_EQ(r.status, 0) << r.output;
  bool windows = folder.size() > 8 && folder.compare(folder.size() - 8, 8, "/windows") == 0;
  const std::string suffix = windows ? ".exe" : "";
  EXPECT_EQ(ListTree(folder), (std::vector<std::string>{"LICENSE-zstd.txt", "SHA256SUMS", "zelQuorlamPatch" + suffix,
                                                        "zelQuorlamUnpatch" + suffix}))
      << folder;
  for (const std::string& name : {"zelQuorlamUnpatch" + suffix, std::string("LICENSE-zstd.txt")})
    EXPECT_NE(r.output.find(name + ": OK"), std::string::npos) << r.output;
  const std::string notice = ReadFile(folder + "/LICENSE-zstd.txt");
  EXPECT_EQ(notice.rfind("BSD License\n", 0), 0u) << notice;
  const size_t copyright = notice.find("Copyright (c) ");
  ASSERT_NE(copyright, std::string::npos) << notice;
  const std::string line = notice.substr(copyright, notice.find('\n', copyright) - copyright);
  EXPECT_NE(ReadFile(ZQ_SOURCE_DIR "/README.md").find(line), std::string::npos) << line;
}

TEST_F(BuildTest, APairIsHandedOutWholeOrNotAtAll) {
  std::string files = *dir_ / "pair";
  std::string handout = *dir_ / "handout";
  RunResult r = BuildSample("pair");
  ASSERT_EQ(r.status, 0) << r.output;
  r = HandOut();
  ASSERT_EQ(r.status, 0) << r.output;
  const std::map<std::string, std::string> first = HandedOut(handout);
  ExpectSumsMatch(handout + "/linux");

  // A changed folder and a catalogue the take-back program cannot print:
  // the patcher alone could be made, so neither is made ready, and the
  // hand-out step run anyway hands out the pair made ready before.
  WriteFile(files + "/Quorlam/new.txt", "new");
  std::string catalogue = ReadFile(ZQ_SOURCE_DIR "/payload/messages.txt");
  WriteFile(*dir_ / "no-take-back.txt", catalogue.substr(0, catalogue.find("\n35\t")) + "\n");
  r = Build("-DPATCH_FILES=pair -DPATCH_CATALOGUE=no-take-back.txt", "programs");
  EXPECT_NE(r.status, 0) << r.output;
  r = HandOut();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(HandedOut(handout), first);

  // The patcher alone built anew: it is no longer the one made ready beside
  // its take-back program, and the hand-out step refuses to hand it out.
  r = Build("-DPATCH_FILES=pair", "zelQuorlamPatch");
  ASSERT_EQ(r.status, 0) << r.output;
  r = HandOut();
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("is no longer the program"), std::string::npos) << r.output;
  EXPECT_EQ(HandedOut(handout), first);
  EXPECT_FALSE(Exists(handout + ".zq-part"));
  // Nor does a hand-out stopped between its two renames lose the programs
  // handed out before: the next run puts them back first.
  ASSERT_EQ(rename(handout.c_str(), (handout + ".zq-old").c_str()), 0);
  WriteFile(handout + ".zq-part/linux/zelQuorlamPatch", "half a new hand-out");
  r = HandOut();
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_EQ(HandedOut(handout), first);
  EXPECT_FALSE(Exists(handout + ".zq-part"));
  EXPECT_FALSE(Exists(handout + ".zq-old"));

  // Mended, both are handed out together.
  r = Build("-DPATCH_FILES=pair", "programs");
  ASSERT_EQ(r.status, 0) << r.output;
  r = HandOut();
  ASSERT_EQ(r.status, 0) << r.output;
  const std::map<std::string, std::string> second = HandedOut(handout);
  EXPECT_NE(second.at("linux/zelQuorlamPatch"), first.at("linux/zelQuorlamPatch"));
  EXPECT_NE(second.at("linux/zelQuorlamUnpatch"), first.at("linux/zelQuorlamUnpatch"));
  ExpectSumsMatch(handout + "/linux");
  ExpectInstallsTheTree(handout + "/linux/zelQuorlamPatch", files);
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

// The Windows programs run under Wine in the test build's prefix.
void UseWine() {
  setenv("WINEPREFIX", ZQ_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  unsetenv("DISPLAY");
}

// The README's commands run in a fresh clone: its folder, their output and
// status, and the bytes of the programs they handed out, as they first were.
struct Made {
  TempDir dir;
  std::string clone;
  RunResult run;
  std::map<std::string, std::string> programs;
};

const char* const kPrograms[] = {"handout/linux/zelQuorlamPatch", "handout/linux/zelQuorlamUnpatch",
                                 "handout/windows/zelQuorlamPatch.exe", "handout/windows/zelQuorlamUnpatch.exe"};

// Each clone is made once for the tests that share it: `place` is the path
// below a fresh folder where it goes, so that two clones differ in where
// their sources and builds are.
class PatchMaker : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (Which("git").empty() || !Exists(ZQ_SOURCE_DIR "/.git")) skip_ = "no git, or the sources are no git clone";
  }
  static void TearDownTestSuite() {
    for (Made*& made : made_) {
      delete made;
      made = nullptr;
    }
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  static const Made& Clone(int which, const std::string& place) {
    if (made_[which] != nullptr) return *made_[which];
    Made* made = made_[which] = new Made;
    made->clone = made->dir / place;
    RunResult cloned = Shell(made->dir.path(), "git clone --quiet '" ZQ_SOURCE_DIR "' '" + made->clone + "'");
    if (cloned.status != 0) {
      made->run = cloned;
      return *made;
    }
    MakeSampleTree(made->clone + "/my-patch/files");
    WriteFile(made->clone + "/my-patch/block.bin", kBlock);
    // The map the block was made for, as ExpectInstallsTheTree lays it out.
    WriteFile(made->clone + "/my-patch/sp_dax_3.bsp", std::string(static_cast<size_t>(kOffset) + 100, 'M'));
    std::string commands = ReadmeCommands(made->clone + "/README.md");
    made->run = commands.empty() ? RunResult{"no marked commands in the README", 1} : Shell(made->clone, commands);
    for (const char* program : kPrograms)
      if (Exists(made->clone + "/" + program)) made->programs[program] = ReadFile(made->clone + "/" + program);
    return *made;
  }
  static const Made& First() { return Clone(0, "clone"); }
  static const Made& Second() { return Clone(1, "elsewhere/at another depth/clone"); }

  static std::string skip_;
  static Made* made_[2];
};

std::string PatchMaker::skip_;
Made* PatchMaker::made_[2] = {nullptr, nullptr};

// The line of a run's summary that gives `setting`, or "".
std::string SettingLine(const std::string& output, const std::string& setting) {
  size_t start = output.rfind("The settings in effect");
  if (start == std::string::npos) return "";
  size_t at = output.find("\n  " + setting + " ", start);
  if (at == std::string::npos) return "";
  ++at;
  return output.substr(at, output.find('\n', at) - at);
}

// Expects the summary to give `setting` as coming from `origin`, with a
// value that says `value`.
void ExpectSetting(const std::string& output, const std::string& setting, const std::string& origin,
                   const std::string& value) {
  std::string line = SettingLine(output, setting);
  EXPECT_NE(line.find("  " + origin + "  "), std::string::npos) << setting << ": " << origin << "\n" << output;
  EXPECT_NE(line.find("  " + value), std::string::npos) << setting << ": " << value << "\n" << output;
}

// The lines of `output` after the line that starts with `heading`, up to
// the next empty line.
std::vector<std::string> LinesUnder(const std::string& output, const std::string& heading) {
  std::vector<std::string> lines;
  size_t at = output.rfind("\n" + heading);
  if (at == std::string::npos) return lines;
  at = output.find('\n', at + 1);
  while (at != std::string::npos && at + 1 < output.size() && output[at + 1] != '\n') {
    size_t end = output.find('\n', at + 1);
    lines.push_back(output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
    at = end;
  }
  return lines;
}

// The summary's columns: each setting's origin and value, and each
// program's size, start or end where the others' do, however long the
// names, paths and sizes.
void ExpectColumnsAligned(const std::string& output) {
  std::set<size_t> origins, values;
  for (const std::string& line : LinesUnder(output, "The settings in effect")) {
    if (line.compare(0, 3, "  P") != 0 && line.compare(0, 3, "  Z") != 0) continue;  // not a setting's
    size_t origin = line.find_first_not_of(' ', line.find(' ', 2));
    origins.insert(origin);
    for (const std::string said : {"given now", "kept from an earlier build", "the project's default"})
      if (line.compare(origin, said.size(), said) == 0)
        values.insert(line.find_first_not_of(' ', origin + said.size()));
  }
  EXPECT_EQ(origins.size(), 1u) << output;
  EXPECT_EQ(values.size(), 1u) << output;
  std::set<size_t> sizes;
  std::vector<std::string> programs = LinesUnder(output, "Handed out together in ");
  for (const std::string& line : programs) sizes.insert(line.find(" bytes  SHA-256 "));
  EXPECT_FALSE(programs.empty()) << output;
  EXPECT_EQ(sizes.size(), 1u) << output;
  EXPECT_EQ(sizes.count(std::string::npos), 0u) << output;
}

// The last line a run wrote.
std::string LastLine(const std::string& output) {
  size_t end = output.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = output.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return output.substr(start, end - start + 1);
}

TEST_F(PatchMaker, TheReadmeCommandsMakeBothProgramsFromAFreshClone) {
  const Made& made = First();
  const std::string& clone = made.clone;
  ASSERT_EQ(made.run.status, 0) << made.run.output;
  const std::string& output = made.run.output;

  std::string linux_program = clone + "/handout/linux/zelQuorlamPatch";
  EXPECT_NE(output.find("Program built: " + clone + "/build-patch/staging/zelQuorlamPatch ("), std::string::npos)
      << output;
  ExpectStripped(linux_program);
  ExpectInstallsTheTree(linux_program, clone + "/my-patch/files");
  // Its take-back program, made beside it.
  EXPECT_NE(output.find("Program built: " + clone + "/build-patch/staging/zelQuorlamUnpatch ("), std::string::npos)
      << output;
  ExpectStripped(clone + "/handout/linux/zelQuorlamUnpatch");
  ExpectSumsMatch(clone + "/handout/linux");

  // The summary: every setting as the build holds it, absolute, and where
  // it came from; then every program with its size and digest.
  ExpectSetting(output, "PATCH_FILES", "given now", clone + "/my-patch/files (a folder)");
  ExpectSetting(output, "PATCH_ARCHIVE", "the project's default", "(empty)");
  ExpectSetting(output, "PATCH_CORRECTION_BLOCK", "given now", clone + "/my-patch/block.bin (3 bytes)");
  ExpectSetting(output, "PATCH_TARGET", "given now", clone + "/my-patch/sp_dax_3.bsp");
  ExpectSetting(output, "PATCH_CATALOGUE", "the project's default", clone + "/payload/messages.txt");
  ExpectSetting(output, "PATCH_UNCHECKED", "the project's default", "OFF");
  ExpectSetting(output, "ZQ_COMPANY_NAME", "the project's default", "(empty)");
  ExpectSetting(output, "ZQ_SIGN_PKCS12", "the project's default", "(empty: the Windows programs are not signed)");
  ExpectSetting(output, "ZQ_SIGN_PASSWORD_FILE", "the project's default", "(empty)");
  ExpectSetting(output, "ZQ_SYSTEMS", "the project's default", "both: Linux and Windows");
  ExpectSetting(output, "PATCH_COMPRESSION", "the project's default", "19: the files carried compressed at level 19");
  EXPECT_NE(output.find("  The file set: 4 files, "), std::string::npos) << output;
  EXPECT_NE(output.find("  The download, compressed: "), std::string::npos) << output;
  // Nothing to warn of in the sample.
  EXPECT_EQ(output.find("Warning:"), std::string::npos) << output;
  EXPECT_EQ(output.find("Note:"), std::string::npos) << output;
  ExpectColumnsAligned(output);
  size_t listed = output.rfind("Handed out together in " + clone + "/handout");
  ASSERT_NE(listed, std::string::npos) << output;
  for (const auto& [program, bytes] : made.programs) {
    RunResult digest = Shell(clone, "sha256sum '" + program + "' | cut -d' ' -f1");
    size_t start = output.find("  " + clone + "/" + program + " ", listed);
    ASSERT_NE(start, std::string::npos) << program << "\n" << output;
    std::string line = output.substr(start, output.find('\n', start) - start);
    EXPECT_NE(line.find(" " + std::to_string(bytes.size()) + " bytes  SHA-256 " + digest.output.substr(0, 64)),
              std::string::npos) << line;
  }

  if (Which("x86_64-w64-mingw32-g++-posix").empty()) GTEST_SKIP() << "MinGW-w64 is not installed: no Windows program";
  std::string windows_program = clone + "/handout/windows/zelQuorlamPatch.exe";
  EXPECT_NE(output.find("Program built: " + clone + "/build-patch-windows/staging/zelQuorlamPatch.exe ("),
            std::string::npos) << output;
  ExpectStripped(windows_program);
  ExpectStripped(clone + "/handout/windows/zelQuorlamUnpatch.exe");
  ExpectSumsMatch(clone + "/handout/windows");
  EXPECT_EQ(made.programs.size(), 4u);
  // The hand-out folder holds what players get, and nothing else.
  EXPECT_EQ(ListTree(clone + "/handout"),
            (std::vector<std::string>{"linux/", "linux/LICENSE-zstd.txt", "linux/SHA256SUMS", "linux/zelQuorlamPatch",
                                      "linux/zelQuorlamUnpatch", "windows/", "windows/LICENSE-zstd.txt",
                                      "windows/SHA256SUMS", "windows/zelQuorlamPatch.exe",
                                      "windows/zelQuorlamUnpatch.exe"}));
  if (Which("wine").empty()) GTEST_SKIP() << "Wine is not installed: the Windows program is not run";
  UseWine();
  ExpectInstallsTheTree(windows_program, clone + "/my-patch/files");
}

TEST_F(PatchMaker, TheSameInputsGiveTheSameBytesInAnotherFolder) {
  const Made& first = First();
  const Made& second = Second();
  ASSERT_EQ(first.run.status, 0) << first.run.output;
  ASSERT_EQ(second.run.status, 0) << second.run.output;
  EXPECT_EQ(second.programs.size(), first.programs.size());
  for (const auto& [program, bytes] : first.programs) {
    ASSERT_EQ(second.programs.count(program), 1u) << program;
    EXPECT_TRUE(second.programs.at(program) == bytes) << program << " differs between the two clones";
    // Nor does a program say where it was built.
    for (const std::string& folder : {first.clone, second.clone})
      EXPECT_EQ(bytes.find(folder), std::string::npos) << program << " holds " << folder;
  }
}

TEST_F(PatchMaker, SignsBothWindowsProgramsWhichStillInstall) {
  for (const char* tool : {"x86_64-w64-mingw32-g++-posix", "osslsigncode", "openssl"})
    if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
  const Made& made = Second();
  ASSERT_EQ(made.run.status, 0) << made.run.output;
  // A throwaway certificate of its own, its key under a password.
  RunResult made_key = Shell(made.dir.path(),
                             "openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                             " -subj /CN=zq-test 2>&1\n"
                             "echo 'a password' >password.txt\n"
                             "openssl pkcs12 -export -in cert.pem -inkey key.pem -out maker.p12"
                             " -passout file:password.txt");
  ASSERT_EQ(made_key.status, 0) << made_key.output;
  RunResult signed_run = Shell(made.clone, "bash scripts/make-patch.sh '-DZQ_SIGN_PKCS12=" + made.dir / "maker.p12" +
                                               "' '-DZQ_SIGN_PASSWORD_FILE=" + made.dir / "password.txt" + "'");
  ASSERT_EQ(signed_run.status, 0) << signed_run.output;
  ExpectSetting(signed_run.output, "ZQ_SIGN_PKCS12", "given now", made.dir / "maker.p12");
  ExpectSetting(signed_run.output, "ZQ_SIGN_PASSWORD_FILE", "given now", made.dir / "password.txt");
  for (const std::string name : {"zelQuorlamPatch.exe", "zelQuorlamUnpatch.exe"}) {
    std::string program = made.clone + "/handout/windows/" + name;
    RunResult verified = Shell(made.dir.path(), "osslsigncode verify -CAfile cert.pem -in '" + program + "'");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos) << verified.output;
    EXPECT_NE(ReadFile(program), made.programs.at("handout/windows/" + name)) << name << " is not signed";
  }
  ExpectSumsMatch(made.clone + "/handout/windows");
  // The Linux programs are as they were.
  for (const char* program : {"handout/linux/zelQuorlamPatch", "handout/linux/zelQuorlamUnpatch"})
    EXPECT_TRUE(ReadFile(made.clone + "/" + program) == made.programs.at(program)) << program;
  if (!Which("wine").empty()) {
    UseWine();
    ExpectInstallsTheTree(made.clone + "/handout/windows/zelQuorlamPatch.exe", made.clone + "/my-patch/files");
  }

  // The map dropped: the summary says what a player then risks, and how to
  // set it.
  RunResult untargeted = Shell(made.clone, "bash scripts/make-patch.sh -DPATCH_TARGET=");
  ASSERT_EQ(untargeted.status, 0) << untargeted.output;
  ExpectSetting(untargeted.output, "PATCH_TARGET", "given now", "(empty: any map long enough is corrected)");
  // The signing, kept from the run before.
  ExpectSetting(untargeted.output, "ZQ_SIGN_PKCS12", "kept from an earlier build", made.dir / "maker.p12");
  for (const std::string line : {"Warning: no PATCH_TARGET: ", "-DPATCH_TARGET=path/to/sp_dax_3.bsp"})
    EXPECT_NE(untargeted.output.find(line), std::string::npos) << line << "\n" << untargeted.output;
}


// Runs make-patch.sh in `clone` with `settings`, `env` set before it.
RunResult MakePatch(const std::string& clone, const std::string& settings, const std::string& env = "") {
  return Shell(clone, env + "bash scripts/make-patch.sh " + settings);
}

// Expects a run to have failed, its last line saying that nothing was
// handed out and `said`.
void ExpectNothingHandedOut(const RunResult& r, const std::string& said) {
  EXPECT_NE(r.status, 0) << r.output;
  std::string last = LastLine(r.output);
  EXPECT_EQ(last.rfind("Nothing was handed out: ", 0), 0u) << r.output;
  EXPECT_NE(last.find(said), std::string::npos) << said << "\n" << r.output;
}

// Expects both systems' folders to hold their programs and sums, checked.
void ExpectFourProgramsAndTheirSums(const std::string& clone) {
  ExpectSumsMatch(clone + "/handout/linux");
  ExpectSumsMatch(clone + "/handout/windows");
}

// Makes in `dir` a folder of links to every program on the PATH but those
// named in `left_out` or starting with one of `prefixes`; its path.
std::string PathWithout(const std::string& dir, const std::set<std::string>& left_out,
                        const std::vector<std::string>& prefixes) {
  std::string bin = dir + "/bin";
  MakeDirectories(bin);
  std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    DIR* listing = folder.empty() ? nullptr : opendir(folder.c_str());
    if (listing == nullptr) continue;
    while (dirent* entry = readdir(listing)) {
      std::string name = entry->d_name;
      bool leave = name == "." || name == ".." || left_out.count(name) != 0;
      for (const std::string& prefix : prefixes) leave = leave || name.rfind(prefix, 0) == 0;
      // The first of a name on the PATH is the one a shell runs.
      if (!leave) (void)symlink((folder + "/" + name).c_str(), (bin + "/" + name).c_str());
    }
    closedir(listing);
  }
  return bin;
}

// The UTF-16LE spelling of an ASCII text, as the Windows version record
// holds it.
std::string Utf16(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string(1, c) + '\0';
  return wide;
}

// The first clone, once the README's commands handed out its four
// programs: what they handed out, file by file.
class FourHandedOut : public PatchMaker {
 protected:
  void SetUp() override {
    PatchMaker::SetUp();
    if (IsSkipped()) return;
    if (Which("x86_64-w64-mingw32-g++-posix").empty()) GTEST_SKIP() << "MinGW-w64 is not installed";
    first_ = &First();
    ASSERT_EQ(first_->run.status, 0) << first_->run.output;
    clone = first_->clone;
    handout = clone + "/handout";
    before = HandedOut(handout);
    // Each system's two programs, the licence beside them and their sums.
    ASSERT_EQ(before.size(), 8u);
  }

  const Made* first_ = nullptr;
  std::string clone;
  std::string handout;
  std::map<std::string, std::string> before;
};

// A build that fails, at any step, after the four programs were handed out:
// each leaves the four and their sums byte for byte as they were, says on
// its last line that nothing was handed out and why, and leaves the
// settings as before, so that the next run, which changes another setting,
// builds from the settings that went into those four.
TEST_F(FourHandedOut, AFailedRunLeavesThemAndTheSettingsAsTheyWere) {

  // A block that runs past the end of the map it was made for.
  WriteFile(first_->dir / "big.bin", std::string(200, 'B'));
  // A key under a password, and a wrong one.
  bool can_sign = !Which("osslsigncode").empty() && !Which("openssl").empty();
  if (can_sign) {
    RunResult made_key = Shell(first_->dir.path(),
                               "openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                               " -subj /CN=zq-test 2>&1\n"
                               "echo 'a password' >password.txt\n"
                               "echo 'not the password' >wrong.txt\n"
                               "openssl pkcs12 -export -in cert.pem -inkey key.pem -out maker.p12"
                               " -passout file:password.txt");
    ASSERT_EQ(made_key.status, 0) << made_key.output;
  }
  struct Case {
    const char* what;
    std::string settings;
    std::string added;  // a file added to the folder of files for this run alone
    std::string said;
  };
  const Case cases[] = {
      {"a block that does not fit the map", "-DPATCH_CORRECTION_BLOCK=" + first_->dir / "big.bin", "",
       "ends 100 bytes past the end of the map"},
      {"a signing that fails",
       "'-DZQ_SIGN_PKCS12=" + first_->dir / "maker.p12" + "' '-DZQ_SIGN_PASSWORD_FILE=" + first_->dir / "wrong.txt" +
           "'",
       "", "ZQ_SIGN_PKCS12: signing "},
      {"a file set changed to hold a name Windows forbids", "", "my-patch/files/Quorlam/what?.txt",
       "the name holds '?', which Windows forbids"},
      {"a choice of systems that is none", "-DZQ_SYSTEMS=macos", "", "ZQ_SYSTEMS: macos is no choice of systems"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.settings.find("ZQ_SIGN_PKCS12") != std::string::npos && !can_sign) continue;
    if (!c.added.empty()) WriteFile(clone + "/" + c.added, "x");
    RunResult r = MakePatch(clone, c.settings);
    if (!c.added.empty()) {
      EXPECT_EQ(unlink((clone + "/" + c.added).c_str()), 0);
    }
    ExpectNothingHandedOut(r, c.said);
    EXPECT_TRUE(HandedOut(handout) == before);
    ExpectFourProgramsAndTheirSums(clone);
  }

  // None of those settings stuck: a run that changes another builds from
  // the settings of the four handed out, and says where each came from.
  RunResult r = MakePatch(clone, "'-DZQ_COMPANY_NAME=Les Amis du Quorlam'");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectSetting(r.output, "PATCH_CORRECTION_BLOCK", "kept from an earlier build", clone + "/my-patch/block.bin");
  ExpectSetting(r.output, "ZQ_SIGN_PKCS12", "the project's default", "(empty");
  ExpectSetting(r.output, "ZQ_SYSTEMS", "the project's default", "both");
  ExpectSetting(r.output, "ZQ_COMPANY_NAME", "given now", "Les Amis du Quorlam");
  const std::map<std::string, std::string> after = HandedOut(handout);
  ExpectFourProgramsAndTheirSums(clone);
  // The company's name is the Windows programs' alone.
  for (const char* program : {"linux/zelQuorlamPatch", "linux/zelQuorlamUnpatch"})
    EXPECT_TRUE(after.at(program) == before.at(program)) << program;
  for (const char* program : {"windows/zelQuorlamPatch.exe", "windows/zelQuorlamUnpatch.exe"})
    EXPECT_NE(after.at(program).find(Utf16("Les Amis du Quorlam")), std::string::npos) << program;

  // The name is kept for the next run, and the summary says so.
  r = MakePatch(clone, "");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectSetting(r.output, "ZQ_COMPANY_NAME", "kept from an earlier build", "Les Amis du Quorlam");
  EXPECT_TRUE(HandedOut(handout) == after);
}

// Where MinGW-w64 or any tool the build needs is missing and cannot be
// installed (no apt-get), the run fails naming the package, and what to do,
// and leaves the four programs as they were; a maker who wants one system
// says so, and the other system's folder is then gone, not left with the
// programs of another patch.
TEST_F(FourHandedOut, AMachineWithoutAToolHandsOutNothingUnlessOneSystemIsAskedFor) {
  const std::string why = getuid() == 0 ? "this machine has no apt-get" : "this is not run as root";

  TempDir no_mingw, no_make;
  const std::string without_mingw =
      "PATH=" + PathWithout(no_mingw.path(), {"apt-get"}, {"x86_64-w64-mingw32-"}) + " ";
  const std::string without_make = "PATH=" + PathWithout(no_make.path(), {"apt-get", "make"}, {}) + " ";
  RunResult r = MakePatch(clone, "", without_mingw);
  ExpectNothingHandedOut(r, "g++-mingw-w64-x86-64");
  EXPECT_NE(LastLine(r.output).find(why), std::string::npos) << r.output;
  EXPECT_NE(LastLine(r.output).find("-DZQ_SYSTEMS=linux"), std::string::npos) << r.output;
  EXPECT_TRUE(HandedOut(handout) == before);
  r = MakePatch(clone, "", without_make);
  ExpectNothingHandedOut(r, "Missing: make; they cannot be installed here: " + why);
  EXPECT_EQ(r.output.find("libgtest-dev"), std::string::npos) << r.output;
  EXPECT_TRUE(HandedOut(handout) == before);
  ExpectFourProgramsAndTheirSums(clone);

  // The Linux programs alone, asked for: the Windows folder goes with the
  // Windows programs of the patch handed out before.
  r = MakePatch(clone, "-DZQ_SYSTEMS=linux", without_mingw);
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectSetting(r.output, "ZQ_SYSTEMS", "given now", "linux: the Linux programs alone");
  // The folder of each system, as it was handed out before.
  auto of_system = [this](const std::string& system) {
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : before)
      if (name.rfind(system + "/", 0) == 0) files[name] = bytes;
    return files;
  };
  EXPECT_TRUE(HandedOut(handout) == of_system("linux"));
  EXPECT_FALSE(Exists(handout + "/windows"));
  ExpectSumsMatch(handout + "/linux");
  // The choice is kept: a run without MinGW-w64 goes on without it.
  r = MakePatch(clone, "", without_mingw);
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectSetting(r.output, "ZQ_SYSTEMS", "kept from an earlier build", "linux");

  // The Windows programs alone; then both again, the same four as before.
  r = MakePatch(clone, "-DZQ_SYSTEMS=windows");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(Exists(handout + "/linux"));
  EXPECT_TRUE(HandedOut(handout) == of_system("windows"));
  r = MakePatch(clone, "-DZQ_SYSTEMS=both");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(HandedOut(handout) == before);
}

// The summary warns of what most likely went in by mistake: the project's
// stand-in files with the maker's block and map (PATCH_FILES given empty),
// and a folder of files given one level too deep (the game's Quorlam folder
// itself, so that nothing goes under Quorlam), naming its top-level
// entries; it notes the empty folders left out. Each run hands out four
// programs of one patch, their sums checked; back to the right folder, the
// very programs of the first build.
TEST_F(FourHandedOut, TheSummaryWarnsOfStandInFilesAFolderTooDeepAndEmptyFolders) {

  RunResult r = MakePatch(clone, "-DPATCH_FILES=");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Warning: the programs carry the project's stand-in files, not yours, with your correction "
                          "block (PATCH_CORRECTION_BLOCK) and your map (PATCH_TARGET): neither PATCH_FILES nor "
                          "PATCH_ARCHIVE is set."),
            std::string::npos) << r.output;
  ExpectSetting(r.output, "PATCH_FILES", "given now", "(empty)");
  ExpectSetting(r.output, "PATCH_ARCHIVE", "the project's default", "(empty: neither this nor PATCH_FILES, so the "
                                                                    "project's stand-in file set)");
  // The stand-in patchers take seven digits, their take-back programs five.
  ExpectColumnsAligned(r.output);
  std::map<std::string, std::string> standin = HandedOut(handout);
  ExpectFourProgramsAndTheirSums(clone);
  for (const char* program : kPrograms) {
    std::string name = std::string(program).substr(std::string("handout/").size());
    EXPECT_FALSE(standin.at(name) == before.at(name)) << name;
  }

  r = MakePatch(clone, "-DPATCH_FILES=my-patch/files/Quorlam");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Warning: no file of the file set lies under Quorlam, the folder that holds the map "
                          "(Quorlam\\maps\\sp_dax_3.bsp): its top-level entries, deep\\, textures\\, ÉLDER\\, go into "
                          "the game's root folder; if it is the game's Quorlam folder itself, give the folder that "
                          "holds it, the game's root: -DPATCH_FILES=" + clone + "/my-patch/files\n"),
            std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("stand-in"), std::string::npos) << r.output;
  ExpectFourProgramsAndTheirSums(clone);

  MakeDirectories(clone + "/my-patch/files/Quorlam/vide");
  MakeDirectories(clone + "/my-patch/files/z/y");
  r = MakePatch(clone, "-DPATCH_FILES=my-patch/files");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Note: 2 empty folders in PATCH_FILES left out (a file set holds files, and the programs "
                          "make the folders they need): Quorlam/vide, z/y\n"),
            std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Warning:"), std::string::npos) << r.output;
  EXPECT_TRUE(HandedOut(handout) == before);
}

}  // namespace
