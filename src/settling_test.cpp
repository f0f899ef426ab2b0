#include "settling.h"

#include <functional>
#include <memory>

#include "digest.h"
#include "disk.h"
#include "leftovers.h"
#include "record.h"
#include "test_util.h"

namespace {

using zq::host::kWhyDenied;
using zq::host::kWhyFailed;

// A fresh disk and a fresh run of the program's own layer over it.
void Fresh() {
  fake::Reset();
  zq::disk::BeginRun();
  // No record on the fresh disk: none read, as a run would read it.
  int why = 0;
  zq::ReadRecord(&why);
}

// Runs `hook` before the first call that begins with `start`, once.
void AtFirst(const std::string& start, std::function<void()> hook) {
  auto done = std::make_shared<bool>(false);
  fake::before_call = [=](size_t, const std::string& line) {
    if (!*done && line.compare(0, start.size(), start) == 0) {
      *done = true;
      hook();
    }
  };
}

const char kFile[] = "d\\f.txt";
const char kBackup[] = "d\\f.txt.bak";

// The content at `name` itself ("<none>" for no file there).
std::string At(const std::string& name) {
  auto it = fake::files.find(name);
  return it != fake::files.end() && it->second.type == zq::host::kTypeFile ? it->second.data : "<none>";
}

// Notes in the patch's record, read back as a run reads it, that `content`
// stood at kFile before the patch replaced it.
void RecordStood(const std::string& content) {
  zq::RecordEntry e = {};
  e.before = zq::kBeforeFile;
  e.name = kFile;
  e.name_length = static_cast<int>(strlen(kFile));
  e.size = static_cast<long long>(content.size());
  zq::DigestOf(content.data(), content.size(), e.digest);
  int why = 0;
  zq::ReadRecord(&why);
  ASSERT_TRUE(zq::AddToRecord(e));
  ASSERT_TRUE(zq::CommitRecord());
  ASSERT_EQ(zq::ReadRecord(&why), zq::kRecordFound);
}

// The names of ours left in the fake disk.
std::vector<std::string> Ours() {
  std::vector<std::string> left;
  for (const auto& [name, node] : fake::files)
    if (zq::ReadLeftoverName(name.data(), static_cast<int>(name.size())).kind != zq::kNotLeftover)
      left.push_back(name);
  return left;
}

// What a stopped run of either system leaves beside a file, and what the
// next run makes of it: the file stays as it is; a complete copy of its old
// content becomes its backup unless it holds what the file holds; the rest
// goes. Whatever cannot be told, or is not a file of ours, stays, and so
// does the file (false).
TEST(Settling, EachLeftoverIsFinishedOrUndoneAsItsStateSays) {
  struct Case {
    const char* what;
    std::function<void()> lay;
    bool settled;
    const char* backup;           // what the backup holds afterwards
    std::vector<std::string> left;  // names of ours that stay
  } cases[] = {
      {"nothing beside", [] {}, true, "older", {}},
      {"a new content on its way", [] { fake::AddFile("d\\f.txt.zq-part", "half"); }, true, "older", {}},
      {"a copy of the old content on its way", [] { fake::AddFile("d\\f.txt.bak.copy.zq-part", "ga"); }, true,
       "older", {}},
      {"a kept old content, the file replaced", [] { fake::AddFile("d\\f.txt.bak.ready.zq-part", "game"); },
       true, "game", {}},
      {"a kept old content, the file not yet replaced",
       [] {
         fake::AddFile("d\\f.txt.bak.ready.zq-part", "game");
         fake::files[kFile].data = "game";
       },
       true, "older", {}},
      {"a kept old content and the new one still beside",
       [] {
         fake::AddFile("d\\f.txt.bak.ready.zq-part", "game");
         fake::AddFile("d\\f.txt.zq-part", "new");
       },
       true, "game", {}},
      // Earlier Windows programs: the old content written after the new
      // one, so complete only once the new one is gone.
      {"an earlier copy, its new content still beside",
       [] {
         fake::AddFile("d\\f.txt.bak.zq-part", "ga");
         fake::AddFile("d\\f.txt.zq-part", "new");
       },
       true, "older", {}},
      {"an earlier copy alone", [] { fake::AddFile("d\\f.txt.bak.zq-part", "game"); }, true, "game", {}},
      // A disk that tells case apart, the game's files spelt as Windows
      // left them.
      {"a kept old content spelt otherwise", [] { fake::AddFile("d\\F.TXT.BAK.Ready.ZQ-PART", "game"); }, true,
       "game", {}},
      {"two spellings of a new content",
       [] {
         fake::AddFile("d\\F.txt.zq-part", "half");
         fake::AddFile("d\\f.TXT.zq-part", "half");
       },
       true, "older", {}},
      {"a spelling listed once and gone since, another beside",
       [] {
         // In the folder's listing, gone when it is looked at.
         fake::AddFile("d\\F.txt.zq-part", "half");
         AtFirst("open d\\F.txt.zq-part", [] { fake::files.erase("d\\F.txt.zq-part"); });
         fake::AddFile("d\\f.TXT.zq-part", "half");
       },
       true, "older", {}},
      {"an earlier copy beside a folder at its new content's name",
       [] {
         fake::AddFile("d\\f.txt.bak.zq-part", "game");
         fake::AddDirectory("d\\f.txt.zq-part");
       },
       false, "older", {"d\\f.txt.zq-part"}},
      {"a folder of the player's under our name", [] { fake::AddDirectory("d\\f.txt.bak.ready.zq-part"); }, false,
       "older", {"d\\f.txt.bak.ready.zq-part"}},
      {"a link under our name",
       [] {
         fake::AddFile("d\\elsewhere", "elsewhere");
         fake::AddLink("d\\f.txt.bak.ready.zq-part", "elsewhere");
       },
       false, "older", {"d\\f.txt.bak.ready.zq-part"}},
      {"a leftover that cannot be looked at",
       [] {
         fake::AddFile("d\\f.txt.zq-part", "half");
         fake::FailCalls("stat", "d\\f.txt.zq-part", kWhyFailed);
       },
       false, "older", {"d\\f.txt.zq-part"}},
      {"a kept old content whose file cannot be read",
       [] {
         fake::AddFile("d\\f.txt.bak.ready.zq-part", "game");
         fake::FailCalls("open", kFile, kWhyFailed);
       },
       false, "older", {"d\\f.txt.bak.ready.zq-part"}},
      {"whether the new content stands beside cannot be told",
       [] {
         fake::AddFile("d\\f.txt.bak.zq-part", "game");
         fake::AddFile("d\\f.txt.zq-part", "new");
         // Neither looked at by its name nor opened.
         fake::FailCalls("stat", "d\\f.txt.zq-part", kWhyDenied);
         fake::FailCalls("open", "d\\f.txt.zq-part", kWhyDenied);
       },
       false, "older", {"d\\f.txt.bak.zq-part", "d\\f.txt.zq-part"}},
      {"a leftover that cannot be removed",
       [] {
         fake::AddFile("d\\f.txt.zq-part", "half");
         fake::FailCalls("remove", "d\\f.txt.zq-part", kWhyFailed);
       },
       false, "older", {"d\\f.txt.zq-part"}},
      // A new content beside its file to swap names with it, then its old
      // content: which, the record's entry of what stood there tells.
      {"the old content swapped out, the file new",
       [] {
         RecordStood("game");
         fake::AddFile("d\\f.txt.zq-swap", "game");
       },
       true, "game", {}},
      {"the new content not yet swapped in",
       [] {
         RecordStood("game");
         fake::files[kFile].data = "game";
         fake::AddFile("d\\f.txt.zq-swap", "new");
       },
       true, "older", {}},
      {"a swap leftover spelt otherwise",
       [] {
         RecordStood("game");
         fake::AddFile("d\\F.TXT.ZQ-SWAP", "game");
       },
       true, "game", {}},
      // No entry (another patch's run left it), or neither holds what the
      // entry says: nothing tells which is the player's.
      {"a swap leftover the record says nothing of", [] { fake::AddFile("d\\f.txt.zq-swap", "game"); }, false,
       "older", {"d\\f.txt.zq-swap"}},
      {"a swap leftover holding neither",
       [] {
         RecordStood("game");
         fake::AddFile("d\\f.txt.zq-swap", "other");
       },
       false, "older", {"d\\f.txt.zq-swap"}},
      {"a kept old content that cannot become the backup",
       [] {
         fake::AddFile("d\\f.txt.bak.ready.zq-part", "game");
         fake::FailCalls("rename!", kBackup, kWhyFailed);
       },
       false, "older", {"d\\f.txt.bak.ready.zq-part"}},
  };
  for (const Case& c : cases) {
    Fresh();
    fake::AddFile(kFile, "patched");
    fake::AddFile(kBackup, "older");
    c.lay();
    std::string file_before = At(kFile);
    EXPECT_EQ(zq::SettleLeftovers(kFile, kBackup), c.settled) << c.what;
    EXPECT_EQ(At(kFile), file_before) << c.what;
    EXPECT_EQ(At(kBackup), c.backup) << c.what;
    EXPECT_EQ(Ours(), c.left) << c.what;
  }
}

// A backup this run made already stays as it is: a kept copy beside it
// waits, and only the new content's leftovers go.
TEST(Settling, ABackupThisRunMadeStays) {
  Fresh();
  fake::AddFile(kFile, "patched");
  fake::AddFile(kBackup, "made by this run");
  fake::AddFile("d\\f.txt.bak.ready.zq-part", "game");
  fake::AddFile("d\\f.txt.zq-part", "half");
  EXPECT_TRUE(zq::SettleLeftovers(kFile, nullptr));
  EXPECT_EQ(At(kBackup), "made by this run");
  EXPECT_EQ(Ours(), std::vector<std::string>({"d\\f.txt.bak.ready.zq-part"}));
}

// What listings met beside files this run does not handle: the unfinished
// goes, an old content waits for its own file, and a name cut to fit, which
// cannot say whose it is, stays.
TEST(Settling, WhatListingsMetIsSettledShortOfMakingABackup) {
  const std::string cut = "e\\" + std::string(230, 'a') + "~0123456789abcdef.ready.zq-part";
  Fresh();
  fake::AddFile(kFile, "patched");
  fake::AddFile("e\\g.txt", "other");
  fake::AddFile("e\\g.txt.zq-part", "half");
  fake::AddFile("e\\h.txt", "patched");
  fake::AddFile("e\\h.txt.bak.ready.zq-part", "game");
  fake::AddFile(cut, "a long name's old content");
  // The run lists e, meeting what is there.
  zq::disk::Look look;
  zq::disk::LookAt("e\\g.txt", 0, nullptr, 0, &look, true);
  ASSERT_EQ(look.kind, zq::disk::kFile);
  EXPECT_TRUE(zq::SettleLeftovers(kFile, kBackup));
  EXPECT_EQ(Ours(), std::vector<std::string>({cut, "e\\h.txt.bak.ready.zq-part"}));
  EXPECT_EQ(At("e\\h.txt.bak"), "<none>");
}

// The names beside a file, as every program forms them: joined, or, past
// the longest name a disk holds, cut whole characters short and marked with
// a digest that every spelling of the name shares.
TEST(Settling, NamesBesideFitWhereTheNameFits) {
  char out[600];
  ASSERT_TRUE(zq::PathBeside("d\\f.txt", zq::kKeptSuffix, out, sizeof out));
  EXPECT_STREQ(out, "d\\f.txt.ready.zq-part");
  EXPECT_FALSE(zq::PathBeside("d\\f.txt", zq::kKeptSuffix, out, 20));

  std::string lower = "d\\x";
  for (int i = 0; i < 120; ++i) lower += "\xc3\xa9";  // é, two bytes each
  lower += ".txt";
  std::string upper = "d\\X";
  for (int i = 0; i < 120; ++i) upper += "\xc3\x89";  // É
  upper += ".TXT";
  char other[600];
  ASSERT_TRUE(zq::PathBeside(lower.c_str(), zq::kKeptSuffix, out, sizeof out));
  ASSERT_TRUE(zq::PathBeside(upper.c_str(), zq::kKeptSuffix, other, sizeof other));
  std::string beside = out, beside_upper = other;
  std::string leaf = beside.substr(2);
  EXPECT_LE(leaf.size(), 255u);
  EXPECT_EQ(beside.substr(beside.size() - 14), ".ready.zq-part");
  // Never half a character: what is kept of the name is "x" and whole é's.
  size_t mark = leaf.rfind('~');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(mark % 2, 1u);
  EXPECT_EQ(beside.substr(beside.size() - 31), beside_upper.substr(beside_upper.size() - 31));
  zq::LeftoverName read = zq::ReadLeftoverName(leaf.data(), static_cast<int>(leaf.size()));
  EXPECT_TRUE(read.cut);
  const char plain[] = "f.txt.bak.ready.zq-part";
  EXPECT_FALSE(zq::ReadLeftoverName(plain, static_cast<int>(sizeof plain - 1)).cut);
}

}  // namespace
