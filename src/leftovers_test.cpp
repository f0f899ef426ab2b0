#include "leftovers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zq::LeftoverKind;

// Each host's names beside a file, read from the name alone: whose they
// are, in whatever letter case the disk spells them.
TEST(Leftovers, NamesTellTheFileTheyBelongTo) {
  struct Case {
    const char* name;
    LeftoverKind kind;
    const char* file;
  } cases[] = {
      {"game.dat.zq-part", zq::kFilePart, "game.dat"},
      {"game.dat.bak.zq-part", zq::kBackupPart, "game.dat"},
      {"game.dat.bak.ready.zq-part", zq::kKeptOriginal, "game.dat"},
      // The Linux host's copy on its way, and names of ours it never
      // gives: unfinished, whatever they look like before the suffix.
      {"game.dat.bak.copy.zq-part", zq::kFilePart, "game.dat.bak.copy"},
      {"game.dat.ready.zq-part", zq::kFilePart, "game.dat.ready"},
      {"File.TXT.BAK.ZQ-PART", zq::kBackupPart, "File.TXT"},
      {"File.TXT.Bak.Ready.Zq-Part", zq::kKeptOriginal, "File.TXT"},
      {"CŒUR.txt.bak.zq-part", zq::kBackupPart, "CŒUR.txt"},
      {".bak.zq-part", zq::kFilePart, ".bak"},
      {"game.dat.zq-swap", zq::kSwapped, "game.dat"},
      {"Game.DAT.ZQ-Swap", zq::kSwapped, "Game.DAT"},
      {"game.dat.bak.zq-swap", zq::kSwapped, "game.dat.bak"},
      // Not ours.
      {"game.dat", zq::kNotLeftover, ""},
      {"game.dat.bak", zq::kNotLeftover, ""},
      {"game.zq-part.dat", zq::kNotLeftover, ""},
      {".zq-part", zq::kNotLeftover, ""},
      {"game.dat.zq-par", zq::kNotLeftover, ""},
      {"game.zq-swap.dat", zq::kNotLeftover, ""},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    zq::LeftoverName read = zq::ReadLeftoverName(name.data(), static_cast<int>(name.size()));
    EXPECT_EQ(read.kind, c.kind) << c.name;
    if (read.kind == zq::kNotLeftover) continue;
    EXPECT_EQ(name.substr(0, static_cast<size_t>(read.file_length)), c.file) << c.name;
  }
}

// What each leftover means given what stands beside it: the Windows host's
// copy of the old content is complete only once its file part is gone; the
// Linux host's is complete by its name. A complete copy that holds what the
// file holds was never needed (the file was not replaced).
TEST(Leftovers, EachIsRemovedOrMadeTheBackupByWhatStandsBesideIt) {
  struct Case {
    const char* name;
    bool file_part_beside;
    bool same_as_file;
    zq::Settling settling;
  } cases[] = {
      {"game.dat.zq-part", false, false, zq::kRemoveLeftover},
      {"game.dat.zq-part", true, false, zq::kRemoveLeftover},
      {"game.dat.bak.zq-part", false, false, zq::kMakeBackup},
      {"game.dat.bak.zq-part", false, true, zq::kRemoveLeftover},
      {"game.dat.bak.zq-part", true, false, zq::kRemoveLeftover},
      {"GAME.DAT.BAK.ZQ-PART", false, false, zq::kMakeBackup},
      {"game.dat.bak.ready.zq-part", false, false, zq::kMakeBackup},
      {"game.dat.bak.ready.zq-part", true, false, zq::kMakeBackup},
      {"game.dat.bak.ready.zq-part", false, true, zq::kRemoveLeftover},
      {"game.dat.bak.READY.zq-part", true, true, zq::kRemoveLeftover},
      {"game.dat.bak.copy.zq-part", false, false, zq::kRemoveLeftover},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    zq::LeftoverName read = zq::ReadLeftoverName(name.data(), static_cast<int>(name.size()));
    EXPECT_EQ(zq::SettleLeftover(read.kind, c.file_part_beside, c.same_as_file), c.settling)
        << c.name << (c.file_part_beside ? " beside its file part" : "") << (c.same_as_file ? ", same as its file" : "");
  }
}

// A new content swapped with its file leaves, under the swap's name, what
// the record says stood at the file: that becomes the backup. The new
// content not yet swapped in (the file still holds that), or a copy of what
// the file holds, goes. With no entry to tell by, or neither holding what it
// says, it stays.
TEST(Leftovers, ASwapLeftoverIsToldByTheRecord) {
  struct Case {
    bool recorded, swap_holds, file_holds;
    zq::Settling settling;
  } cases[] = {
      {true, true, false, zq::kMakeBackup},       {true, false, true, zq::kRemoveLeftover},
      {true, true, true, zq::kRemoveLeftover},    {true, false, false, zq::kLeaveLeftover},
      {false, false, false, zq::kLeaveLeftover},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zq::SettleSwap(c.recorded, c.swap_holds, c.file_holds), c.settling)
        << c.recorded << c.swap_holds << c.file_holds;
}

}  // namespace
