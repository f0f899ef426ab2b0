// The patch maker's path through the real build: the build's check refuses
// each file set, block, map and catalogue that would fail a player, saying
// why; a program built from a folder installs that folder's tree, and again
// once the folder changes; a pair is handed out whole or not at all; the
// README's commands, run as written in a fresh clone, make all four programs,
// the same bytes in another clone elsewhere, and signed when asked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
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

  // Lays the sample tree out in `folder` and hands out the programs built
  // from it.
  static RunResult HandOutSample(const std::string& folder) {
    MakeSampleTree(*dir_ / folder);
    return Build("-DPATCH_FILES=" + folder, "handout");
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
  std::string program = *dir_ / "build/zelQuorlamPatch";
  RunResult r = HandOutSample("files");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Program built: " + program + " ("), std::string::npos) << r.output;
  ExpectStripped(program);
  ExpectInstallsTheTree(program, files);

  // A file changed, one removed, one added: the next build packs them.
  WriteFile(files + "/empty.dat", "no longer empty");
  ASSERT_EQ(unlink((files + "/Quorlam/ÉLDER/cœur.txt").c_str()), 0);
  WriteFile(files + "/Quorlam/new/neuf.txt", "new");
  r = Shell(dir_->path(), "'" ZQ_CMAKE "' --build build -j2 --target handout");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectInstallsTheTree(program, files);
}

// The handed-out programs of a build folder and their SHA256SUMS, by name.
std::map<std::string, std::string> HandedOut(const std::string& build) {
  std::map<std::string, std::string> bytes;
  for (const char* name : {"zelQuorlamPatch", "zelQuorlamUnpatch", "SHA256SUMS"})
    bytes[name] = Exists(build + "/" + name) ? ReadFile(build + "/" + name) : "";
  return bytes;
}

// SHA256SUMS lists the programs beside it as they are.
void ExpectSumsMatch(const std::string& build) {
  RunResult r = Shell(build, "sha256sum -c SHA256SUMS");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("zelQuorlamUnpatch"), std::string::npos) << r.output;
}

TEST_F(BuildTest, APairIsHandedOutWholeOrNotAtAll) {
  std::string files = *dir_ / "pair";
  std::string build = *dir_ / "build";
  RunResult r = HandOutSample("pair");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::map<std::string, std::string> first = HandedOut(build);
  ExpectSumsMatch(build);

  // A changed folder and a catalogue the take-back program cannot print:
  // the patcher alone could be made, so neither is handed out.
  WriteFile(files + "/Quorlam/new.txt", "new");
  std::string catalogue = ReadFile(ZQ_SOURCE_DIR "/payload/messages.txt");
  WriteFile(*dir_ / "no-take-back.txt", catalogue.substr(0, catalogue.find("\n35\t")) + "\n");
  r = Build("-DPATCH_FILES=pair -DPATCH_CATALOGUE=no-take-back.txt", "handout");
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_EQ(HandedOut(build), first);

  // Mended, both are handed out together.
  r = Build("-DPATCH_FILES=pair", "handout");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::map<std::string, std::string> second = HandedOut(build);
  EXPECT_NE(second.at("zelQuorlamPatch"), first.at("zelQuorlamPatch"));
  EXPECT_NE(second.at("zelQuorlamUnpatch"), first.at("zelQuorlamUnpatch"));
  ExpectSumsMatch(build);
  ExpectInstallsTheTree(build + "/zelQuorlamPatch", files);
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

const char* const kPrograms[] = {"build-patch/zelQuorlamPatch", "build-patch/zelQuorlamUnpatch",
                                 "build-patch-windows/zelQuorlamPatch.exe",
                                 "build-patch-windows/zelQuorlamUnpatch.exe"};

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

TEST_F(PatchMaker, TheReadmeCommandsMakeBothProgramsFromAFreshClone) {
  const Made& made = First();
  const std::string& clone = made.clone;
  ASSERT_EQ(made.run.status, 0) << made.run.output;
  const std::string& output = made.run.output;

  std::string linux_program = clone + "/build-patch/zelQuorlamPatch";
  EXPECT_NE(output.find(linux_program + " ("), std::string::npos) << output;
  ExpectStripped(linux_program);
  ExpectInstallsTheTree(linux_program, clone + "/my-patch/files");
  // Its take-back program, made beside it.
  EXPECT_NE(output.find(clone + "/build-patch/zelQuorlamUnpatch ("), std::string::npos) << output;
  ExpectStripped(clone + "/build-patch/zelQuorlamUnpatch");
  ExpectSumsMatch(clone + "/build-patch");

  // The summary: the settings as the build holds them, absolute; then every
  // program with its size and digest.
  for (const std::string& line : {"  files      PATCH_FILES=" + clone + "/my-patch/files (a folder)",
                                  "  block      PATCH_CORRECTION_BLOCK=" + clone + "/my-patch/block.bin (3 bytes)",
                                  "  target     PATCH_TARGET=" + clone + "/my-patch/sp_dax_3.bsp",
                                  "  catalogue  PATCH_CATALOGUE=" + clone + "/payload/messages.txt"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_EQ(output.find("Warning: no PATCH_TARGET"), std::string::npos) << output;
  size_t listed = output.rfind("Handed out, their SHA-256 also in " + clone + "/build-patch/SHA256SUMS");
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
  std::string windows_program = clone + "/build-patch-windows/zelQuorlamPatch.exe";
  EXPECT_NE(output.find(windows_program + " ("), std::string::npos) << output;
  ExpectStripped(windows_program);
  EXPECT_NE(output.find(clone + "/build-patch-windows/zelQuorlamUnpatch.exe ("), std::string::npos) << output;
  ExpectStripped(clone + "/build-patch-windows/zelQuorlamUnpatch.exe");
  ExpectSumsMatch(clone + "/build-patch-windows");
  EXPECT_EQ(made.programs.size(), 4u);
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
  EXPECT_NE(signed_run.output.find("  signed     ZQ_SIGN_PKCS12=" + made.dir / "maker.p12"), std::string::npos)
      << signed_run.output;
  for (const std::string name : {"zelQuorlamPatch.exe", "zelQuorlamUnpatch.exe"}) {
    std::string program = made.clone + "/build-patch-windows/" + name;
    RunResult verified = Shell(made.dir.path(), "osslsigncode verify -CAfile cert.pem -in '" + program + "'");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos) << verified.output;
    EXPECT_NE(ReadFile(program), made.programs.at("build-patch-windows/" + name)) << name << " is not signed";
  }
  ExpectSumsMatch(made.clone + "/build-patch-windows");
  // The Linux programs are as they were.
  for (const char* program : {"build-patch/zelQuorlamPatch", "build-patch/zelQuorlamUnpatch"})
    EXPECT_TRUE(ReadFile(made.clone + "/" + program) == made.programs.at(program)) << program;
  if (!Which("wine").empty()) {
    UseWine();
    ExpectInstallsTheTree(made.clone + "/build-patch-windows/zelQuorlamPatch.exe", made.clone + "/my-patch/files");
  }

  // The map dropped: the summary says what a player then risks, and how to
  // set it.
  RunResult untargeted = Shell(made.clone, "bash scripts/make-patch.sh -DPATCH_TARGET=");
  ASSERT_EQ(untargeted.status, 0) << untargeted.output;
  for (const std::string line : {"  target     none (PATCH_TARGET is empty)", "Warning: no PATCH_TARGET: ",
                                 "-DPATCH_TARGET=path/to/sp_dax_3.bsp"})
    EXPECT_NE(untargeted.output.find(line), std::string::npos) << line << "\n" << untargeted.output;
}

}  // namespace
