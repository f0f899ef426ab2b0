// Accented names: the archive stores them in Windows-1252, as the patch was
// packed on Windows; the installation on Linux holds them in UTF-8, perhaps
// in another case. The patcher must find the files already there, make new
// ones under readable names, and show every name in UTF-8.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

std::string CorrectionReport() {
  return kSeparator + Msg(6, kTargetPath) + Msg(7) +
         Msg(9, std::to_string(Block().size()), std::to_string(kOffset)) + Msg(10) + Msg(11) + Msg(12);
}

// The screen of a whole run of the accents patcher: its entries, in the
// archive's order and spelling, converted to UTF-8.
std::string AccentsOutput() {
  return kOpening + CorrectionReport() + Msg(4) + kSeparator + Msg(14, "9") +
         Msg(15, "quorlam\\textures\\société\\bannière.tga") +
         Msg(16, "quorlam\\nul.txt") +
         Msg(15, "quorlam\\ÉLDER\\cœur.txt") +
         Msg(16, "quorlam\\readme.") +
         Msg(15, "quorlam\\l’entrée.txt") +
         Msg(16, "quorlam\\dir2 \\y.txt") +
         Msg(15, "quorlam\\TEXTURES\\SOCIÉTÉ\\neuve.tga") +
         Msg(15, "quorlam\\crédits\\À lire 5€.txt") +
         Msg(15, "quorlam\\CRÉDITS\\Œuvres.txt") +
         Msg(17, "6", "9") + kSeparator + Msg(5);
}

class AccentsTest : public testing::Test {
 protected:
  void SetUp() override {
    // A player's machine may have no locale at all: names must not depend
    // on one.
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    target_ = RandomBytes(kOffset + 4000, 7);
    WriteFile(dir_ / kTarget, target_);
    // Installed earlier, named in UTF-8: one as the archive spells it, one
    // in another case (É in the folder, Œ in the file).
    WriteFile(dir_ / "Quorlam/textures/société/bannière.tga", "old banner");
    WriteFile(dir_ / "Quorlam/Élder/CŒUR.TXT", "old heart");
  }

  std::vector<std::string> Tree(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  TempDir dir_;
  std::string target_;
};

TEST_F(AccentsTest, ExistingFilesAreFoundWhateverTheirCaseAndNewOnesTakeTheArchivesSpelling) {
  RunResult r = RunPatcher(ZQ_PROGRAM_ACCENTS, dir_.path(), "oo");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, AccentsOutput());

  // Replaced where they were, each with its old content beside it; the
  // backup is a new name and takes the archive's spelling.
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/textures/société/bannière.tga"), "new banner");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/textures/société/bannière.tga.bak"), "old banner");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/Élder/CŒUR.TXT"), "new heart");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/Élder/cœur.txt.bak"), "old heart");
  // New files in folders found in another case; a folder made by this run
  // is found again in another case.
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/l’entrée.txt"), "entrance");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/textures/société/neuve.tga"), "new texture");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/crédits/À lire 5€.txt"), "read me");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/crédits/Œuvres.txt"), "works");

  // No second folder, no Windows-1252 bytes in a name, nothing of the names
  // Windows cannot keep.
  EXPECT_EQ(ListTree(dir_.path()),
            Tree({kRecordShown, "Quorlam/", "Quorlam/maps/", "Quorlam/maps/sp_dax_3.bsp", "Quorlam/maps/sp_dax_3.bsp.bak",
                  "Quorlam/textures/", "Quorlam/textures/société/",
                  "Quorlam/textures/société/bannière.tga", "Quorlam/textures/société/bannière.tga.bak",
                  "Quorlam/textures/société/neuve.tga", "Quorlam/Élder/", "Quorlam/Élder/CŒUR.TXT",
                  "Quorlam/Élder/cœur.txt.bak", "Quorlam/l’entrée.txt", "Quorlam/crédits/",
                  "Quorlam/crédits/À lire 5€.txt", "Quorlam/crédits/Œuvres.txt"}));
}

// A second run finds every name the first one made, whatever the case the
// archive gives it, finds them already new, and keeps the player's backups.
TEST_F(AccentsTest, ASecondRunFindsWhatTheFirstMade) {
  ASSERT_EQ(RunPatcher(ZQ_PROGRAM_ACCENTS, dir_.path(), "oo").output, AccentsOutput());
  RunResult second = RunPatcher(ZQ_PROGRAM_ACCENTS, dir_.path(), "oo");
  EXPECT_EQ(second.output, AccentsOutput());
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/Élder/CŒUR.TXT"), "new heart");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/Élder/cœur.txt.bak"), "old heart");
  EXPECT_EQ(ReadFile(dir_ / "Quorlam/textures/société/bannière.tga.bak"), "old banner");
  EXPECT_EQ(ListTree(dir_.path()),
            Tree({kRecordShown, "Quorlam/", "Quorlam/maps/", "Quorlam/maps/sp_dax_3.bsp", "Quorlam/maps/sp_dax_3.bsp.bak",
                  "Quorlam/textures/", "Quorlam/textures/société/",
                  "Quorlam/textures/société/bannière.tga", "Quorlam/textures/société/bannière.tga.bak",
                  "Quorlam/textures/société/neuve.tga", "Quorlam/Élder/", "Quorlam/Élder/CŒUR.TXT",
                  "Quorlam/Élder/cœur.txt.bak", "Quorlam/l’entrée.txt", "Quorlam/crédits/",
                  "Quorlam/crédits/À lire 5€.txt", "Quorlam/crédits/Œuvres.txt"}));
}

}  // namespace
