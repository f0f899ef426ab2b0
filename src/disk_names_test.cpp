// The one cache of names on disk, on the disk in memory: each name found in
// the spelling the disk has, each folder listed once, what the run makes
// known without a listing, a folder that cannot be listed never taken as
// empty, and what earlier runs left handed out once.
#include "disk_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_fake.h"

namespace {

using zq::disk::DiskPath;
using zq::disk::kNotListed;
using zq::disk::kUnlisted;

class DiskNames : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq::disk::ForgetNames();
  }
  // The cache's memory is the fake's: forgotten before the fake takes it.
  void TearDown() override {
    zq::disk::ForgetNames();
    fake::Reset();
  }
};

// How many calls since `mark` were exactly `line`.
int Count(const std::string& line, size_t mark = 0) {
  int n = 0;
  for (const std::string& call : fake::CallsSince(mark)) n += call == line;
  return n;
}

// Fails the `nth` (from 1) call that is exactly `line` in each listing of
// Dossier with `why`, until the test lets the hook go.
void FailAt(const std::string& line, int nth, zq::host::Why why) {
  auto seen = std::make_shared<int>(0);
  fake::before_call = [=](size_t, const std::string& call) {
    if (call == "list Dossier") *seen = 0;
    if (call == line && ++*seen == nth) fake::FailNthCall(0, why);
  };
}

std::string Numbered(const char* prefix, int i) {
  char name[64];
  snprintf(name, sizeof name, "%s%05d.Dat", prefix, i);
  return name;
}

TEST_F(DiskNames, EachNameResolvesToTheSpellingOnDiskAnExactOneFirst) {
  fake::AddFile("Élder\\Cœur.txt", "");
  fake::AddFile("Élder\\CŒUR.txt", "");
  fake::AddFile("Élder\\autre.txt", "");
  const std::string long_leaf(300, 'a');
  std::string deep;
  for (int i = 0; i < 700; ++i) deep += "folder\\";
  struct Case {
    std::string given;
    const char* full;  // "*": either spelling on disk
    int listed;        // ListedType
    bool unsure;
  };
  const Case cases[] = {
      {"élder\\Cœur.txt", "Élder\\Cœur.txt", zq::host::kTypeFile, false},
      {"ÉLDER\\CŒUR.txt", "Élder\\CŒUR.txt", zq::host::kTypeFile, false},
      {"élder\\cœur.TXT", "*", zq::host::kTypeFile, false},
      {"élder\\AUTRE.txt", "Élder\\autre.txt", zq::host::kTypeFile, false},
      {"éLDER", "Élder", zq::host::kTypeFolder, false},
      {"élder\\absent.txt", "Élder\\absent.txt", kNotListed, false},
      // A folder not there yet holds nothing.
      {"autre\\absent.txt", "autre\\absent.txt", kNotListed, false},
      // Paths no disk names: from a root, a name too long, too deep.
      {"\\Élder\\autre.txt", "", kUnlisted, true},
      {"élder\\" + long_leaf, "", kUnlisted, true},
      {deep + "f", "", kUnlisted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.substr(0, 40));
    DiskPath p = zq::disk::Resolve(c.given.c_str());
    EXPECT_EQ(p.unsure, c.unsure);
    EXPECT_EQ(zq::disk::ListedType(p), c.listed);
    EXPECT_EQ(zq::disk::KnownAbsent(p), c.listed == kNotListed);
    if (c.unsure) continue;
    if (std::string(c.full) == "*") {
      EXPECT_TRUE(std::string(p.full) == "Élder\\Cœur.txt" || std::string(p.full) == "Élder\\CŒUR.txt") << p.full;
    } else {
      EXPECT_STREQ(p.full, c.full);
    }
    std::string full = p.full;
    size_t cut = full.rfind('\\');
    EXPECT_EQ(p.dir, cut == std::string::npos ? "" : full.substr(0, cut));
    EXPECT_EQ(p.leaf, cut == std::string::npos ? full : full.substr(cut + 1));
  }
}

TEST_F(DiskNames, AFolderIsListedOnceHoweverManyOfItsNamesAreAsked) {
  // Enough names to grow every table many times over.
  const int kNames = 6000;
  for (int i = 0; i < kNames; ++i) fake::AddFile("Quorlam\\Many\\" + Numbered("File", i), "");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kNames; ++i) {
      std::string given = "QUORLAM\\many\\" + Numbered("file", i);
      given.replace(given.size() - 3, 1, "d");
      DiskPath p = zq::disk::Resolve(given.c_str());
      ASSERT_FALSE(p.unsure) << given;
      ASSERT_EQ("Quorlam\\Many\\" + Numbered("File", i), p.full) << given;
      ASSERT_EQ(zq::disk::ListedType(p), zq::host::kTypeFile) << given;
    }
  }
  EXPECT_EQ(Count("list "), 1);
  EXPECT_EQ(Count("list Quorlam"), 1);
  EXPECT_EQ(Count("list Quorlam\\Many"), 1);

  // Names the run makes are known from then on, without a listing: a file
  // noted in a folder listed, and a folder made, empty until the run puts
  // something in it (a name put there behind the cache's back is not seen).
  size_t mark = fake::Mark();
  DiskPath made = zq::disk::Resolve("quorlam\\many\\nouveau.dat");
  EXPECT_TRUE(zq::disk::KnownAbsent(made));
  zq::disk::NoteCreated(made, false);
  EXPECT_STREQ(zq::disk::Resolve("QUORLAM\\MANY\\NOUVEAU.DAT").full, "Quorlam\\Many\\nouveau.dat");
  EXPECT_EQ(zq::disk::ListedType(zq::disk::Resolve("quorlam\\many\\nouveau.dat")), zq::host::kTypeFile);
  ASSERT_TRUE(zq::disk::MakeDirectory("Quorlam\\Neuf"));
  fake::AddFile("Quorlam\\Neuf\\Caché.txt", "");
  DiskPath inside = zq::disk::Resolve("quorlam\\NEUF\\caché.txt");
  EXPECT_STREQ(inside.full, "Quorlam\\Neuf\\caché.txt");
  EXPECT_TRUE(zq::disk::KnownAbsent(inside));
  EXPECT_EQ(zq::disk::ListedType(zq::disk::Resolve("QUORLAM\\neuf")), zq::host::kTypeFolder);
  EXPECT_EQ(Count("list Quorlam\\Neuf", mark), 0);
  EXPECT_EQ(Count("list Quorlam\\Many", mark), 0);

  // A number kept per folder stays with it.
  unsigned* note = zq::disk::FolderNote("Quorlam\\Many");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(*note, 0u);
  *note = 7;
  EXPECT_EQ(*zq::disk::FolderNote("Quorlam\\Many"), 7u);
}

TEST_F(DiskNames, AFolderNotListedWholeMakesItsPathsUnsureAndIsAskedAgain) {
  struct Case {
    const char* fails;  // the call that fails
    int nth;            // which of them
    zq::host::Why why;
  };
  const Case cases[] = {
      {"list Dossier", 1, zq::host::kWhyDenied},
      {"list Dossier", 1, zq::host::kWhyFailed},
      {"list-read Dossier", 1, zq::host::kWhyFailed},
      {"list-read Dossier", 2, zq::host::kWhyFailed},  // partway: names were read
      {"list-read Dossier", 2, zq::host::kWhyDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fails) + " #" + std::to_string(c.nth) + " why " + std::to_string(c.why));
    fake::Reset();
    zq::disk::ForgetNames();
    // More names than one read of the listing takes, a leftover among them.
    for (int i = 0; i < 3000; ++i) fake::AddFile("Dossier\\" + Numbered("name", i), "");
    fake::AddFile("Dossier\\name00000.Dat.zq-part", "");
    FailAt(c.fails, c.nth, c.why);

    DiskPath p = zq::disk::Resolve("dossier\\NAME00000.DAT");
    EXPECT_TRUE(p.unsure);
    EXPECT_EQ(zq::disk::ListedType(p), kUnlisted);
    EXPECT_FALSE(zq::disk::KnownAbsent(p));
    DiskPath absent = zq::disk::Resolve("dossier\\absent");
    EXPECT_TRUE(absent.unsure);
    EXPECT_FALSE(zq::disk::KnownAbsent(absent));
    char spelt[600];
    EXPECT_EQ(zq::disk::SpellingOf("dossier\\name00001.dat", 0, spelt, sizeof spelt), -1);
    // Nothing is made where the names are not known.
    size_t mark = fake::Mark();
    EXPECT_FALSE(zq::disk::MakeDirectory("dossier\\sous"));
    for (const std::string& call : fake::CallsSince(mark)) EXPECT_NE(call.substr(0, 6), "mkdir ") << call;
    char left[600];
    EXPECT_FALSE(zq::disk::LeftoverMet(left, sizeof left));
    // Each of them asked again, as the failure has passed.
    EXPECT_GE(Count("list Dossier"), 4);

    // Listed whole at last, and then once only.
    fake::before_call = nullptr;
    mark = fake::Mark();
    p = zq::disk::Resolve("dossier\\NAME00000.DAT");
    EXPECT_FALSE(p.unsure);
    EXPECT_STREQ(p.full, "Dossier\\name00000.Dat");
    EXPECT_TRUE(zq::disk::KnownAbsent(zq::disk::Resolve("DOSSIER\\absent")));
    EXPECT_EQ(Count("list Dossier", mark), 1);
    ASSERT_TRUE(zq::disk::LeftoverMet(left, sizeof left));
    EXPECT_STREQ(left, "Dossier\\name00000.Dat.zq-part");
    EXPECT_FALSE(zq::disk::LeftoverMet(left, sizeof left));
  }
}

TEST_F(DiskNames, NoMemoryLeftTellsNothingOfWhatIsOnDisk) {
  fake::AddFile("Dossier\\a.txt", "");
  fake::memory_left = 0;
  DiskPath p = zq::disk::Resolve("dossier\\a.txt");
  EXPECT_TRUE(p.unsure);
  EXPECT_FALSE(zq::disk::KnownAbsent(zq::disk::Resolve("dossier\\absent.txt")));
  EXPECT_FALSE(zq::disk::MakeDirectory("Nouveau"));
  EXPECT_EQ(Count("mkdir Nouveau"), 0);
}

TEST_F(DiskNames, WhatEarlierRunsLeftIsHandedOutOnceAsItsFolderIsListed) {
  fake::AddFile("Dossier\\a.bak.ready.zq-part", "");
  fake::AddFile("Dossier\\b.ZQ-PART", "");  // the archive's spelling, from Windows
  fake::AddFile("Dossier\\c.txt", "");
  fake::AddFile("Dossier\\Sous\\d.bak.zq-part", "");
  fake::AddFile("..\\e.zq-part", "");  // beside the game folder: not the program's
  char left[600];
  struct Step {
    const char* resolved;
    std::vector<std::string> handed;  // in the order the listing met them
  };
  const Step steps[] = {
      {nullptr, {}},  // nothing listed yet
      {"dossier\\c.txt", {"Dossier\\a.bak.ready.zq-part", "Dossier\\b.ZQ-PART"}},
      {"DOSSIER\\a.bak.ready.zq-part", {}},  // listed already: handed out already
      {"dossier\\sous\\D.BAK", {"Dossier\\Sous\\d.bak.zq-part"}},
      {"..\\e", {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.resolved == nullptr ? "(none)" : s.resolved);
    if (s.resolved != nullptr) zq::disk::Resolve(s.resolved);
    std::vector<std::string> handed;
    while (zq::disk::LeftoverMet(left, sizeof left)) handed.push_back(left);
    EXPECT_EQ(handed, s.handed);
  }
  EXPECT_EQ(Count("list Dossier"), 1);
  EXPECT_EQ(Count("list .."), 1);
}

TEST_F(DiskNames, EachSpellingKeepsItsPlaceWhenANameGoes) {
  fake::AddFile("Cartes\\Carte.bsp", "");
  fake::AddFile("Cartes\\CARTE.BSP", "");
  fake::AddFile("Cartes\\carte.bsp", "");
  fake::AddFile("Cartes\\autre.bsp", "");
  auto spellings = [](const char* path) {
    std::vector<std::string> found;
    char out[600];
    for (int n = 0; n < 10; ++n) {
      int r = zq::disk::SpellingOf(path, n, out, sizeof out);
      if (r != 1) {
        EXPECT_EQ(r, 0);
        break;
      }
      found.push_back(out);
    }
    return found;
  };
  std::vector<std::string> before = spellings("cartes\\carte.BSP");
  std::vector<std::string> all = {"cartes\\CARTE.BSP", "cartes\\Carte.bsp", "cartes\\carte.bsp"};
  std::vector<std::string> sorted = before;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, all);
  // Gone from the disk: still where it was, so that the nth stays the nth.
  ASSERT_EQ(zq::host::Remove("Cartes\\CARTE.BSP"), zq::host::kWhyNone);
  EXPECT_EQ(spellings("cartes\\CARTE.bsp"), before);
  EXPECT_EQ(spellings("cartes\\absent.bsp"), std::vector<std::string>());
  EXPECT_EQ(Count("list Cartes"), 1);
}

TEST_F(DiskNames, AFolderIsNeverMadeBesideOneOfAnotherLetterCase) {
  struct Case {
    const char* name;
    const char* asked;
    bool ignores_case;   // the disk's
    bool made;
    const char* mkdir;   // the one mkdir asked, or "" for none
    bool asked_again;    // a second MakeDirectory asks the disk again
  };
  // On disk: the folder Textures and the file Fichier, listed; then the
  // folder Tard, put there once the listing was made.
  const Case cases[] = {
      {"other case", "TEXTURES", false, false, "mkdir Textures", false},
      {"other case, disk ignoring it", "textures", true, false, "mkdir Textures", false},
      {"new", "Neuf", false, true, "mkdir Neuf", false},
      {"new, disk ignoring case", "Neuf", true, true, "mkdir Neuf", false},
      {"made behind the listing", "Tard", false, false, "mkdir Tard", false},
      {"a file there", "fichier", false, false, "mkdir Fichier", true},
      {"its folder missing", "absent\\sous", false, false, "mkdir absent\\sous", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    zq::disk::ForgetNames();
    fake::disks[0].facts.ignores_case = c.ignores_case;
    fake::AddDirectory("Textures");
    fake::AddFile("Fichier", "");
    zq::disk::Resolve("x");
    fake::AddDirectory("Tard");
    size_t mark = fake::Mark();
    EXPECT_EQ(zq::disk::MakeDirectory(c.asked), c.made);
    std::vector<std::string> mkdirs;
    for (const std::string& call : fake::CallsSince(mark))
      if (call.substr(0, 6) == "mkdir ") mkdirs.push_back(call);
    EXPECT_EQ(mkdirs, std::vector<std::string>({c.mkdir}));
    int folders = 0;
    for (const auto& entry : fake::files) folders += entry.second.type == zq::host::kTypeFolder;
    EXPECT_EQ(folders, 2 + c.made);
    // A folder known to exist is not asked for again.
    mark = fake::Mark();
    EXPECT_FALSE(zq::disk::MakeDirectory(c.asked));
    EXPECT_EQ(Count(c.mkdir, mark), c.asked_again ? 1 : 0);
  }
}

TEST_F(DiskNames, AFolderRemovedIsMadeAgain) {
  ASSERT_TRUE(zq::disk::MakeDirectory("Neuf"));
  ASSERT_EQ(zq::host::RemoveFolder("Neuf"), zq::host::kWhyNone);
  zq::disk::NoteRemovedFolder(zq::disk::Resolve("neuf"));
  size_t mark = fake::Mark();
  EXPECT_TRUE(zq::disk::MakeDirectory("NEUF"));
  EXPECT_EQ(Count("mkdir Neuf", mark), 1);
  EXPECT_EQ(fake::files.count("Neuf"), 1u);
}

}  // namespace
