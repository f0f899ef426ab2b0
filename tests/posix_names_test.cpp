// The Linux host's one cache of names on disk, through its own calls: a
// folder of thousands of names (its tables grown many times over), names
// equal but for letter case, names this run creates, and what earlier runs
// left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "disk_names.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;
using zq::disk::DiskPath;

// Each test works in a fresh folder as the program works in the game's.
class HostNames : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
  TempDir dir_;
};

std::string Numbered(const char* prefix, int i) {
  char name[64];
  snprintf(name, sizeof name, "%s%05d.Dat", prefix, i);
  return name;
}

TEST_F(HostNames, ThousandsOfNamesInOneFolderEachResolveToTheirSpellingOnDisk) {
  const int kNames = 6000;
  MakeDirectories(dir_ / "Quorlam/Many");
  for (int i = 0; i < kNames; ++i) WriteFile(dir_ / ("Quorlam/Many/" + Numbered("File", i)), "");
  for (int i = 0; i < kNames; ++i) {
    std::string given = "QUORLAM\\many\\" + Numbered("file", i);
    for (char& c : given)
      if (c == 'D') c = 'd';
    DiskPath p = zq::disk::Resolve(given.c_str());
    ASSERT_FALSE(p.unsure) << given;
    EXPECT_STREQ(p.dir, "Quorlam/Many");
    EXPECT_EQ(p.leaf, Numbered("File", i)) << given;
    EXPECT_EQ(p.full, "Quorlam/Many/" + Numbered("File", i)) << given;
    EXPECT_FALSE(zq::disk::KnownAbsent(p)) << given;
  }
  // A name not there keeps its spelling and is known absent until this run
  // makes it.
  DiskPath made = zq::disk::Resolve("quorlam\\many\\file99999.dat");
  EXPECT_STREQ(made.full, "Quorlam/Many/file99999.dat");
  EXPECT_TRUE(zq::disk::KnownAbsent(made));
  zq::disk::NoteCreated(made, false);
  EXPECT_FALSE(zq::disk::KnownAbsent(made));
  EXPECT_STREQ(zq::disk::Resolve("QUORLAM\\MANY\\FILE99999.DAT").leaf, "file99999.dat");
}

TEST_F(HostNames, AnExactSpellingComesFirstThenAnyNameEqualIgnoringCase) {
  MakeDirectories(dir_ / "Élder");
  WriteFile(dir_ / "Élder/Cœur.txt", "");
  WriteFile(dir_ / "Élder/CŒUR.txt", "");
  WriteFile(dir_ / "Élder/autre.txt", "");
  struct Case {
    const char* given;
    const char* full;  // null: either spelling on disk
  };
  const Case cases[] = {
      {"élder\\Cœur.txt", "Élder/Cœur.txt"},
      {"ÉLDER\\CŒUR.txt", "Élder/CŒUR.txt"},
      {"élder\\cœur.TXT", nullptr},
      {"élder\\AUTRE.txt", "Élder/autre.txt"},
      {"élder\\absent.txt", "Élder/absent.txt"},
      {"autre\\absent.txt", "autre/absent.txt"},
      {"\\", "/"},
  };
  for (const Case& c : cases) {
    DiskPath p = zq::disk::Resolve(c.given);
    EXPECT_FALSE(p.unsure) << c.given;
    if (c.full != nullptr) {
      EXPECT_STREQ(p.full, c.full) << c.given;
    } else {
      EXPECT_TRUE(std::string(p.full) == "Élder/Cœur.txt" || std::string(p.full) == "Élder/CŒUR.txt") << p.full;
    }
  }
}

TEST_F(HostNames, AFolderMadeThisRunIsKnownEmptyWithoutAskingTheDisk) {
  ASSERT_TRUE(zq::disk::MakeDirectory("Neuf"));
  EXPECT_FALSE(zq::disk::MakeDirectory("NEUF"));  // never a second one beside it
  // Put there behind the cache's back: a folder this run made is not listed.
  WriteFile(dir_ / "Neuf/Caché.txt", "");
  DiskPath file = zq::disk::Resolve("neuf\\caché.txt");
  EXPECT_STREQ(file.full, "Neuf/caché.txt");
  EXPECT_TRUE(zq::disk::KnownAbsent(file));
}

TEST_F(HostNames, WhatEarlierRunsLeftIsHandedOverOnceAsTheFolderIsListed) {
  MakeDirectories(dir_ / "Dossier");
  WriteFile(dir_ / "Dossier/a.bak.ready.zq-part", "");
  WriteFile(dir_ / "Dossier/b.ZQ-PART", "");  // the archive's spelling, from Windows
  WriteFile(dir_ / "Dossier/c.txt", "");
  char left[600];
  EXPECT_FALSE(zq::disk::LeftoverMet(left, sizeof left));  // nothing listed yet
  zq::disk::Resolve("dossier\\c.txt");
  std::string found;
  while (zq::disk::LeftoverMet(left, sizeof left)) found += std::string(left) + " ";
  EXPECT_TRUE(found == "Dossier\\a.bak.ready.zq-part Dossier\\b.ZQ-PART " ||
              found == "Dossier\\b.ZQ-PART Dossier\\a.bak.ready.zq-part ")
      << found;
  zq::disk::Resolve("dossier\\d.txt");
  EXPECT_FALSE(zq::disk::LeftoverMet(left, sizeof left));
}

TEST_F(HostNames, APathTheSystemCannotNameIsNeverTakenAsKnown) {
  std::string long_leaf(300, 'a');
  EXPECT_TRUE(zq::disk::Resolve(("x\\" + long_leaf).c_str()).unsure);
  std::string deep;
  for (int i = 0; i < 700; ++i) deep += "folder\\";
  EXPECT_TRUE(zq::disk::Resolve((deep + "f").c_str()).unsure);
  EXPECT_FALSE(zq::disk::MakeDirectory(("x\\" + long_leaf).c_str()));
}

}  // namespace
