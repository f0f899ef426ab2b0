#include "file_change.h"

#include <string.h>

#include <functional>
#include <map>
#include <memory>

#include "test_util.h"

namespace {

using zq::host::kWhyFailed;

// A fresh disk and a fresh run of the program's own layer over it.
void Fresh() {
  fake::Reset();
  zq::disk::BeginRun();
}

// What stands at `name` itself: a file's content, "link:" and its target,
// "<folder>", or "<none>".
std::string At(const std::string& name) {
  auto it = fake::files.find(name);
  if (it == fake::files.end()) return "<none>";
  switch (it->second.type) {
    case zq::host::kTypeFile:
      return it->second.data;
    case zq::host::kTypeLink:
      return "link:" + it->second.target;
    default:
      return "<folder>";
  }
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The index of the first call since `from` that begins with `start` (-1
// for none), and of the last.
long First(const std::string& start, size_t from = 0) { return zq_test::FirstStarting(start, from); }
long Last(const std::string& start) { return zq_test::LastStarting(start); }

// Whether the call changes a name of the player's: a move or a naming whose
// target is not one of the program's own names.
bool ChangesPlayersName(const std::string& call) {
  if (call.compare(0, 10, "name-file ") == 0 || call.compare(0, 9, "exchange ") == 0) return true;
  if (call.compare(0, 7, "rename ") != 0 && call.compare(0, 8, "rename! ") != 0) return false;
  size_t arrow = call.find(" -> ");
  return arrow != std::string::npos && !EndsWith(call, ".zq-part");
}
long FirstChange() {
  for (size_t i = 0; i < fake::calls.size(); ++i)
    if (ChangesPlayersName(fake::calls[i])) return static_cast<long>(i);
  return -1;
}

// The program's own names left on the disk.
std::vector<std::string> Leftovers() {
  std::vector<std::string> left;
  for (const auto& [name, node] : fake::files)
    if (node.type != zq::host::kTypeFolder && (EndsWith(name, ".zq-part") || EndsWith(name, ".zq-swap")))
      left.push_back(name);
  return left;
}

zq::Replacement Make(const char* path, const char* backup, const char* content) {
  zq::Replacement r = {};
  r.path = path;
  r.backup = backup;
  r.data = reinterpret_cast<const unsigned char*>(content);
  r.size = static_cast<int>(strlen(content));
  return r;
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

// Three files of one batch: one the game did not have, one it had (its older
// backup beside it), and one this run already changed (its backup made).
class FileChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    Fresh();
    fake::AddFile("d\\old.txt", "installed");
    fake::AddFile("d\\old.txt.bak", "older backup");
    fake::AddFile("d\\again.txt", "first new");
    fake::AddFile("d\\again.txt.bak", "what the player had");
  }

  void Run() {
    files_[0] = Make("d\\new.txt", "d\\new.txt.bak", "fresh");
    files_[1] = Make("d\\old.txt", "d\\old.txt.bak", "replaced");
    files_[2] = Make("d\\again.txt", nullptr, "second new");
    zq::ReplaceFiles(files_, 3);
  }

  // What each file may be afterwards: as it was, with its older backup, or
  // new, with its old content (or the backup this run made) as its backup.
  struct Expect {
    const char* path;
    const char* before;
    const char* older;
    const char* after;
    const char* backup;
  };
  static constexpr Expect kExpect[3] = {
      {"d\\new.txt", "<none>", "<none>", "fresh", "<none>"},
      {"d\\old.txt", "installed", "older backup", "replaced", "installed"},
      {"d\\again.txt", "first new", "what the player had", "second new", "what the player had"},
  };

  // Each file whole: old, or new as its outcome says.
  void ExpectWholeOrOld(const std::string& what) {
    for (int i = 0; i < 3; ++i) {
      const Expect& e = kExpect[i];
      std::string file = At(e.path), backup = At(std::string(e.path) + ".bak");
      if (files_[i].outcome == zq::kChangedWithBackup || files_[i].outcome == zq::kChangedNoBackup) {
        EXPECT_EQ(file, e.after) << what << " " << e.path;
        EXPECT_EQ(backup, e.backup) << what << " " << e.path;
      } else {
        EXPECT_EQ(file, e.before) << what << " " << e.path;
        EXPECT_EQ(backup, e.older) << what << " " << e.path;
      }
    }
  }

  zq::Replacement files_[3];
};

constexpr FileChangeTest::Expect FileChangeTest::kExpect[3];

// Every new content and kept backup is written, then the disk flushed once,
// then each file is put in place, and only then is its old content moved
// over its older backup.
TEST_F(FileChangeTest, EverythingIsOnDiskBeforeAnyFileChanges) {
  Run();
  EXPECT_EQ(files_[0].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(files_[1].outcome, zq::kChangedWithBackup);
  EXPECT_EQ(files_[2].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(At("d\\new.txt"), "fresh");
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_EQ(At("d\\again.txt"), "second new");
  EXPECT_EQ(At("d\\again.txt.bak"), "what the player had");
  EXPECT_TRUE(Leftovers().empty());

  long flush = First("flush-disk 0"), change = FirstChange();
  ASSERT_GE(flush, 0);
  ASSERT_GE(change, 0);
  EXPECT_LT(flush, change);
  EXPECT_EQ(Last("flush-disk"), flush) << "one flush serves the batch";
  EXPECT_LT(Last("write "), flush);
  EXPECT_LT(First("link d\\old.txt -> d\\old.txt.bak.ready.zq-part"), flush);
  EXPECT_GE(First("link d\\old.txt -> d\\old.txt.bak.ready.zq-part"), 0);
  long placed = First("rename! d\\old.txt.zq-part -> d\\old.txt");
  long backed = First("rename! d\\old.txt.bak.ready.zq-part -> d\\old.txt.bak");
  ASSERT_GE(placed, 0);
  EXPECT_GT(backed, placed) << "the older backup goes only once the file is new";
  // The file this run already changed keeps the backup it made.
  EXPECT_EQ(First("link d\\again.txt"), -1);
}

// Where the disk swaps two names in one step, a file's new content is
// written beside it under the swap's name, and swapping names with it once
// the disk holds it keeps the old content, which then becomes the backup:
// no second name is made for the old content first.
TEST_F(FileChangeTest, WhereTheDiskSwapsNamesTheSwapKeepsTheOldContent) {
  fake::disks[0].facts.exchanges = true;
  Run();
  EXPECT_EQ(files_[1].outcome, zq::kChangedWithBackup);
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_EQ(At("d\\again.txt.bak"), "what the player had");
  EXPECT_TRUE(Leftovers().empty());
  long flush = First("flush-disk 0");
  long swapped = First("exchange d\\old.txt.zq-swap <-> d\\old.txt");
  long backed = First("rename! d\\old.txt.zq-swap -> d\\old.txt.bak");
  EXPECT_LT(First("write d\\old.txt.zq-swap"), flush);
  EXPECT_LT(flush, swapped);
  EXPECT_LT(swapped, backed);
  EXPECT_EQ(First("link "), -1);
  // The file this run already changed has no backup to keep: its new content
  // is moved over it.
  EXPECT_GE(First("rename! d\\again.txt.zq-part -> d\\again.txt"), 0);
}

// A disk that says it swaps names and refuses when asked: the file's old
// content is then kept as a second link, on disk before the file changes,
// and its new content moved over it; the disk's later batches go that way
// from the start.
TEST_F(FileChangeTest, ADiskThatRefusesTheSwapAfterAllKeepsTheOldContentOtherwise) {
  fake::disks[0].facts.exchanges = true;
  fake::FailCalls("exchange", "", zq::host::kWhyUnsupported);
  fake::AddFile("d\\more.txt", "more installed");
  fake::AddFile("d\\last.txt", "last installed");
  files_[0] = Make("d\\old.txt", "d\\old.txt.bak", "replaced");
  files_[1] = Make("d\\more.txt", "d\\more.txt.bak", "more replaced");
  zq::ReplaceFiles(files_, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(files_[i].outcome, zq::kChangedWithBackup) << i;
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_EQ(At("d\\more.txt"), "more replaced");
  EXPECT_EQ(At("d\\more.txt.bak"), "more installed");
  EXPECT_TRUE(Leftovers().empty());
  long refused = First("exchange d\\old.txt.zq-swap <-> d\\old.txt");
  long linked = First("link d\\old.txt -> d\\old.txt.bak.ready.zq-part");
  long flushed = First("flush-disk", static_cast<size_t>(linked > 0 ? linked : 0));
  long moved = First("rename! d\\old.txt.zq-swap -> d\\old.txt");
  EXPECT_LT(refused, linked);
  EXPECT_LT(linked, flushed);
  EXPECT_LT(flushed, moved);
  EXPECT_GE(moved, 0);
  // The next batch keeps old contents as links from the start.
  size_t mark = fake::Mark();
  files_[0] = Make("d\\last.txt", "d\\last.txt.bak", "last replaced");
  zq::ReplaceFiles(files_, 1);
  EXPECT_EQ(files_[0].outcome, zq::kChangedWithBackup);
  EXPECT_EQ(At("d\\last.txt.bak"), "last installed");
  EXPECT_EQ(First("exchange ", mark), -1);
}

// What stands at a name decides what may be done there: a folder, a link
// to nothing, what cannot be told and a read-only file stay as they are.
TEST_F(FileChangeTest, OnlyARegularFileOrALinkShowingOneIsReplaced) {
  struct Case {
    const char* what;
    std::function<void()> lay;
    zq::Change outcome;
  };
  auto replace_by = [](std::function<void()> lay) {
    return [lay] {
      fake::files.erase("d\\old.txt");
      lay();
    };
  };
  const Case cases[] = {
      {"a folder", replace_by([] { fake::AddDirectory("d\\old.txt"); }), zq::kUnchanged},
      // Neither by a look at its name nor by the file opened there.
      {"cannot tell",
       [] {
         fake::FailCalls("stat", "d\\old.txt", kWhyFailed);
         fake::FailCalls("stat-open", "d\\old.txt", kWhyFailed);
       },
       zq::kUnchanged},
      {"cannot be opened", [] { fake::FailCalls("open", "d\\old.txt", kWhyFailed); }, zq::kUnchanged},
      {"read-only", [] { fake::SetReadOnly("d\\old.txt"); }, zq::kUnchanged},
      {"a link", replace_by([] {
         fake::AddFile("d\\elsewhere.txt", "installed");
         fake::AddLink("d\\old.txt", "elsewhere.txt");
       }),
       zq::kChangedWithBackup},
      // Listed as a file, a link by the time it is looked at: a link all the
      // same, never read or replaced as the file it was.
      {"a link once its folder was listed",
       [] {
         AtFirst("open d\\old.txt", [] {
           fake::files.erase("d\\old.txt");
           fake::AddFile("d\\elsewhere.txt", "installed");
           fake::AddLink("d\\old.txt", "elsewhere.txt");
         });
       },
       zq::kChangedWithBackup},
      {"a link to nothing", replace_by([] { fake::AddLink("d\\old.txt", "gone.txt"); }), zq::kUnchanged},
      {"a FIFO", replace_by([] { fake::AddFifo("d\\old.txt"); }), zq::kUnchanged},
      {"already new", [] { fake::files["d\\old.txt"].data = "replaced"; }, zq::kAlreadyNew},
      {"leftovers that stay", [] { fake::AddDirectory("d\\old.txt.zq-part"); }, zq::kUnchanged},
  };
  for (const Case& c : cases) {
    SetUp();
    c.lay();
    std::string before = At("d\\old.txt");
    Run();
    EXPECT_EQ(files_[1].outcome, c.outcome) << c.what;
    if (c.outcome == zq::kChangedWithBackup) {
      // The link itself is replaced; what it led to stays, and its content
      // is the backup, a copy.
      EXPECT_EQ(At("d\\old.txt"), "replaced") << c.what;
      EXPECT_EQ(At("d\\elsewhere.txt"), "installed") << c.what;
      EXPECT_EQ(At("d\\old.txt.bak"), "installed") << c.what;
      EXPECT_EQ(First("link d\\old.txt"), -1) << c.what;
    } else {
      EXPECT_EQ(At("d\\old.txt"), before) << c.what;
      EXPECT_EQ(At("d\\old.txt.bak"), "older backup") << c.what;
      // Refused before anything is written for it.
      EXPECT_FALSE(fake::Called("write d\\old.txt.zq-part")) << c.what;
      EXPECT_EQ(First("link d\\old.txt"), -1) << c.what;
    }
    // The other files of the batch go on.
    EXPECT_EQ(files_[0].outcome, zq::kChangedNoBackup) << c.what;
    EXPECT_EQ(files_[2].outcome, zq::kChangedNoBackup) << c.what;
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << c.what;
  }
}

// Whichever call fails, each file is as it was with its older backup, or
// new with its old content as its backup (or the backup this run made), and
// its outcome says which; nothing of the program's own stays beside it.
// On a disk without unnamed files too, where a new file is written beside
// its name.
TEST_F(FileChangeTest, AFailureAtAnyCallLosesNothingAndIsToldAsItIs) {
  // Unnamed new files; named ones; named ones and names swapped.
  for (int kind : {0, 1, 2}) {
    bool unnamed = kind == 0;
    auto lay = [&] {
      SetUp();
      fake::disks[0].facts.unnamed_files = unnamed;
      fake::disks[0].facts.exchanges = kind == 2;
    };
    lay();
    Run();
    const size_t clean = fake::calls.size();
    ASSERT_GT(clean, 20u);
    for (size_t n = 0; n <= clean; ++n) {
      lay();
      fake::FailNthCall(static_cast<int>(n), kWhyFailed);
      Run();
      std::string what = std::string(kind == 0 ? "unnamed" : kind == 1 ? "named" : "swapped") + ", call " +
                         std::to_string(n) + " (" +
                         (n < fake::calls.size() ? fake::calls[n] : "none") + ")";
      ExpectWholeOrOld(what);
      EXPECT_EQ(Leftovers(), std::vector<std::string>()) << what;
      if (n == clean) {
        // Nothing failed: every file changed.
        EXPECT_EQ(fake::calls.size(), clean);
        for (const zq::Replacement& r : files_) EXPECT_NE(r.outcome, zq::kUnchanged) << what;
      }
    }
  }
}

// A file absent when the caller looked never replaces one that appeared
// since.
TEST_F(FileChangeTest, AFileThatAppearedSinceTheLookStays) {
  fake::AddFile("d\\new.txt", "appeared");
  files_[0] = Make("d\\new.txt", "d\\new.txt.bak", "fresh");
  files_[0].looked = true;
  files_[0].found.kind = zq::disk::kNothing;
  zq::ReplaceFiles(files_, 1);
  EXPECT_EQ(files_[0].outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\new.txt"), "appeared");
  EXPECT_TRUE(Leftovers().empty());
}

// A name that appears, or becomes a link, while the batch is on its way
// (planted at the batch's flush, after the program looked): what was
// planted stays as it is, and the file is told unchanged.
TEST_F(FileChangeTest, WhatIsPlantedAtANameBeforeItsMoveStays) {
  struct Case {
    const char* what;
    const char* path;
    bool unnamed;
    bool link;  // a link to the other file, else a file
    bool exchanges = false;
  };
  const Case cases[] = {
      {"a new file's name taken", "d\\new.txt", true, false},
      {"a new file's name taken, written beside", "d\\new.txt", false, false},
      {"a new file's name a link", "d\\new.txt", true, true},
      {"a new file's name a link, written beside", "d\\new.txt", false, true},
      {"a file become a link", "d\\old.txt", true, true},
      {"a file become another", "d\\old.txt", true, false},
      {"a file become a link, names to be swapped", "d\\old.txt", false, true, true},
      {"a file become another, names to be swapped", "d\\old.txt", false, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::disks[0].facts.unnamed_files = c.unnamed;
    fake::disks[0].facts.exchanges = c.exchanges;
    fake::AddFile("e\\theirs.txt", "theirs");
    std::string path = c.path;
    AtFirst("flush-disk", [&] {
      fake::files.erase(path);
      if (c.link) fake::AddLink(path, "..\\e\\theirs.txt");
      else fake::AddFile(path, "planted");
    });
    Run();
    int i = path == "d\\new.txt" ? 0 : 1;
    EXPECT_EQ(files_[i].outcome, zq::kUnchanged) << c.what;
    EXPECT_EQ(At(path), c.link ? "link:..\\e\\theirs.txt" : "planted") << c.what;
    EXPECT_EQ(At("e\\theirs.txt"), "theirs") << c.what;
    EXPECT_EQ(At(path + ".bak"), i == 1 ? "older backup" : "<none>") << c.what;
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << c.what;
    // The rest of the batch goes on.
    EXPECT_EQ(files_[2].outcome, zq::kChangedNoBackup) << c.what;
  }
}

// An older backup that is a second name of its file: the move of the old
// content over it finds one file under both names, and the name it came
// from is dropped all the same.
TEST_F(FileChangeTest, AnOlderBackupSharingItsFilesContentLeavesNothingBeside) {
  fake::files.erase("d\\old.txt.bak");
  fake::AddHardLink("d\\old.txt", "d\\old.txt.bak");
  Run();
  EXPECT_EQ(files_[1].outcome, zq::kChangedWithBackup);
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

// A disk that cannot confirm the batch gets none of it changed.
TEST_F(FileChangeTest, AnUnconfirmedBatchChangesNothing) {
  fake::FailCalls("flush-disk", "", kWhyFailed);
  Run();
  for (const zq::Replacement& r : files_) EXPECT_EQ(r.outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\old.txt"), "installed");
  EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
  EXPECT_EQ(At("d\\again.txt"), "first new");
  EXPECT_EQ(At("d\\new.txt"), "<none>");
  EXPECT_EQ(FirstChange(), -1);
  EXPECT_TRUE(Leftovers().empty());
}

// A game over two disks: each disk written is flushed before any file
// changes, and one that cannot confirm it leaves every file of the batch,
// on either disk, as it was.
TEST_F(FileChangeTest, ABatchOverTwoDisksChangesOnBothOrNeither) {
  for (bool failing : {false, true}) {
    SetUp();
    fake::AddFile("e\\far.txt", "far");
    fake::mounts["e"] = 1;
    fake::disks.resize(2);
    if (failing)
      fake::before_call = [](size_t, const std::string& line) {
        if (line == "flush-disk 1") fake::FailNthCall(0, kWhyFailed);
      };
    zq::Replacement r[2] = {Make("d\\old.txt", "d\\old.txt.bak", "replaced"),
                            Make("e\\far.txt", "e\\far.txt.bak", "near")};
    zq::ReplaceFiles(r, 2);
    std::string what = failing ? "disk 1 failing" : "both confirmed";
    long change = FirstChange();
    ASSERT_GE(First("flush-disk 0"), 0) << what;
    ASSERT_GE(First("flush-disk 1"), 0) << what;
    if (!failing) {
      EXPECT_EQ(r[0].outcome, zq::kChangedWithBackup);
      EXPECT_EQ(r[1].outcome, zq::kChangedWithBackup);
      EXPECT_LT(Last("flush-disk"), change);
      EXPECT_EQ(At("e\\far.txt"), "near");
      EXPECT_EQ(At("e\\far.txt.bak"), "far");
    } else {
      EXPECT_EQ(r[0].outcome, zq::kUnchanged);
      EXPECT_EQ(r[1].outcome, zq::kUnchanged);
      EXPECT_EQ(change, -1);
      EXPECT_EQ(At("d\\old.txt"), "installed");
      EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
      EXPECT_EQ(At("e\\far.txt"), "far");
      EXPECT_EQ(At("e\\far.txt.bak"), "<none>");
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << what;
  }
}

// A disk that cannot flush all at once: each new content and each kept
// copy is flushed on its own before the batch's first move. On a disk
// without links, the old content is kept as a copy, complete under a name
// of its own before it is named kept.
TEST_F(FileChangeTest, WhatEachDiskCanDoDecidesHowTheBatchReachesIt) {
  struct Case {
    const char* what;
    bool flushes_whole;
    bool links;
  };
  const Case cases[] = {
      {"no flush of the whole disk", false, true},
      {"no links", true, false},
      {"neither", false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::disks[0].facts.flushes_whole = c.flushes_whole;
    fake::disks[0].facts.links = c.links;
    Run();
    EXPECT_EQ(files_[0].outcome, zq::kChangedNoBackup) << c.what;
    EXPECT_EQ(files_[1].outcome, zq::kChangedWithBackup) << c.what;
    EXPECT_EQ(files_[2].outcome, zq::kChangedNoBackup) << c.what;
    EXPECT_EQ(At("d\\old.txt"), "replaced") << c.what;
    EXPECT_EQ(At("d\\old.txt.bak"), "installed") << c.what;
    EXPECT_EQ(At("d\\new.txt"), "fresh") << c.what;
    EXPECT_EQ(At("d\\again.txt"), "second new") << c.what;
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << c.what;
    long change = FirstChange();
    ASSERT_GE(change, 0) << c.what;
    if (!c.flushes_whole) {
      for (const char* synced : {"sync d\\(unnamed)", "sync d\\old.txt.zq-part", "sync d\\again.txt.zq-part"}) {
        EXPECT_GE(First(synced), 0) << c.what << ": " << synced;
        EXPECT_LT(First(synced), change) << c.what << ": " << synced;
      }
    } else {
      EXPECT_LT(First("flush-disk 0"), change) << c.what;
    }
    if (!c.links) {
      EXPECT_EQ(First("link "), -1) << c.what;
      long copied = First("write d\\old.txt.bak.copy.zq-part");
      long named = First("rename d\\old.txt.bak.copy.zq-part -> d\\old.txt.bak.ready.zq-part");
      ASSERT_GE(copied, 0) << c.what;
      EXPECT_GT(named, copied) << c.what;
      EXPECT_LT(named, change) << c.what;
      if (!c.flushes_whole) {
        long synced = First("sync d\\old.txt.bak.copy.zq-part");
        EXPECT_GT(synced, copied) << c.what;
        EXPECT_LT(synced, named) << c.what;
      }
    } else {
      EXPECT_LT(First("link d\\old.txt -> d\\old.txt.bak.ready.zq-part"), change) << c.what;
    }
  }
}

// The power goes before any call of the batch or of the flush after it:
// each file is old, with its older backup, or new with its old content as
// its backup, on every kind of disk.
TEST_F(FileChangeTest, APowerCutAnywhereLeavesEachFileOldOrNewWithItsBackup) {
  struct Stop {};
  struct Disk {
    const char* what;
    bool flushes_whole;
    bool links;
    bool exchanges;
  };
  const Disk kinds[] = {{"a plain disk", true, true, false},
                        {"no whole flush", false, true, false},
                        {"no links", true, false, false},
                        {"names swapped", true, true, true}};
  for (const Disk& kind : kinds) {
    auto lay = [&] {
      SetUp();
      fake::disks[0].facts.flushes_whole = kind.flushes_whole;
      fake::disks[0].facts.links = kind.links;
      fake::disks[0].facts.exchanges = kind.exchanges;
    };
    lay();
    Run();
    zq::disk::Flush();
    const size_t clean = fake::calls.size();
    for (size_t cut = 0; cut <= clean; ++cut) {
      lay();
      fake::before_call = [cut](size_t index, const std::string&) {
        if (index == cut) throw Stop();
      };
      try {
        Run();
        zq::disk::Flush();
      } catch (const Stop&) {
      }
      fake::before_call = nullptr;
      fake::PowerCut();
      std::string what = std::string(kind.what) + ", cut before call " + std::to_string(cut);
      std::string file = At("d\\old.txt"), backup = At("d\\old.txt.bak");
      EXPECT_TRUE((file == "installed" && backup == "older backup") || (file == "replaced" && backup == "installed"))
          << what << ": " << file << " / " << backup;
      EXPECT_TRUE(At("d\\new.txt") == "<none>" || At("d\\new.txt") == "fresh") << what << ": " << At("d\\new.txt");
      EXPECT_TRUE(At("d\\again.txt") == "first new" || At("d\\again.txt") == "second new") << what;
      EXPECT_EQ(At("d\\again.txt.bak"), "what the player had") << what;
    }
    // Once the run's flush is done, everything is new, for good (where the
    // disk flushes whole: elsewhere the moves reach the disk as the disk
    // takes them, which the fake does not model).
    if (!kind.flushes_whole) continue;
    EXPECT_EQ(At("d\\old.txt"), "replaced") << kind.what;
    EXPECT_EQ(At("d\\old.txt.bak"), "installed") << kind.what;
    EXPECT_EQ(At("d\\new.txt"), "fresh") << kind.what;
  }
}

// The moves of a batch reach the disk with the run's flush, also when they
// are all a new file's or a file's whose backup this run made.
TEST_F(FileChangeTest, TheRunsFlushPutsEveryMoveOnDisk) {
  for (bool unnamed : {true, false}) {
    SetUp();
    fake::disks[0].facts.unnamed_files = unnamed;
    files_[0] = Make("d\\new.txt", "d\\new.txt.bak", "fresh");
    files_[1] = Make("d\\again.txt", nullptr, "second new");
    zq::ReplaceFiles(files_, 2);
    EXPECT_TRUE(zq::disk::Flush()) << unnamed;
    fake::PowerCut();
    EXPECT_EQ(At("d\\new.txt"), "fresh") << unnamed;
    EXPECT_EQ(At("d\\again.txt"), "second new") << unnamed;
    EXPECT_EQ(At("d\\again.txt.bak"), "what the player had") << unnamed;
  }
}

// New files held open without a name until placed never take every file
// the program may hold open: a batch of more new files than that is
// written whole, the rest beside their names.
TEST_F(FileChangeTest, ABatchOfManyNewFilesLeavesRoomForItsOtherOpens) {
  fake::open_files_allowed = 8;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("d\\n" + std::to_string(i));
  std::vector<zq::Replacement> many;
  for (const std::string& name : names) many.push_back(Make(name.c_str(), nullptr, "fresh"));
  many.push_back(Make("d\\old.txt", "d\\old.txt.bak", "replaced"));
  zq::ReplaceFiles(many.data(), static_cast<int>(many.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(many[i].outcome, zq::kChangedNoBackup) << names[i];
    EXPECT_EQ(At(names[i]), "fresh") << names[i];
  }
  EXPECT_EQ(many.back().outcome, zq::kChangedWithBackup);
  EXPECT_EQ(At("d\\old.txt.bak"), "installed");
  EXPECT_TRUE(fake::Called("name-file d\\n0"));
  EXPECT_TRUE(fake::Called("rename d\\n11.zq-part -> d\\n11"));
  EXPECT_TRUE(Leftovers().empty());
}

// The old content that cannot take the backup's name puts the file back as
// it was; should that fail too, the file is new and told so, its old
// content waiting beside the backup's name for the next run.
TEST_F(FileChangeTest, AnOldContentThatCannotBecomeTheBackup) {
  fake::FailCalls("rename!", "d\\old.txt.bak", kWhyFailed);
  Run();
  EXPECT_EQ(files_[1].outcome, zq::kUnchanged);
  EXPECT_EQ(At("d\\old.txt"), "installed");
  EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
  EXPECT_TRUE(Leftovers().empty());

  SetUp();
  fake::FailCalls("rename!", "d\\old.txt.bak", kWhyFailed);
  // The move back fails too.
  fake::before_call = [](size_t, const std::string& line) {
    if (line == "rename! d\\old.txt.bak.ready.zq-part -> d\\old.txt") fake::FailNthCall(0, kWhyFailed);
  };
  Run();
  EXPECT_TRUE(fake::Called("rename! d\\old.txt.bak.ready.zq-part -> d\\old.txt"));
  EXPECT_EQ(files_[1].outcome, zq::kChangedNoBackup);
  EXPECT_EQ(At("d\\old.txt"), "replaced");
  EXPECT_EQ(At("d\\old.txt.bak"), "older backup");
  EXPECT_EQ(At("d\\old.txt.bak.ready.zq-part"), "installed");

  // Names swapped: the swap is undone, the file as it was; where that fails
  // too, the file is new and its old content waits under the swap's name,
  // where the next run makes it the backup.
  for (bool undone : {true, false}) {
    SetUp();
    fake::disks[0].facts.exchanges = true;
    fake::FailCalls("rename!", "d\\old.txt.bak", kWhyFailed);
    if (!undone) AtFirst("rename! d\\old.txt.zq-swap", [] { fake::FailCalls("exchange", "", kWhyFailed); });
    Run();
    fake::before_call = nullptr;
    EXPECT_EQ(files_[1].outcome, undone ? zq::kUnchanged : zq::kChangedNoBackup) << undone;
    EXPECT_EQ(At("d\\old.txt"), undone ? "installed" : "replaced") << undone;
    EXPECT_EQ(At("d\\old.txt.bak"), "older backup") << undone;
    EXPECT_EQ(At("d\\old.txt.zq-swap"), undone ? "<none>" : "installed") << undone;
  }
}

// The program's own rules, not the disk's: a file the player marked
// read-only stays even for an account the system lets write anything.
TEST(FileChangeRules, AReadOnlyMarkIsThePlayersWishWhateverTheAccountMay) {
  Fresh();
  fake::writes_anything = true;
  fake::AddFile("d\\old.txt", "installed");
  fake::SetReadOnly("d\\old.txt", true);
  zq::Replacement r = Make("d\\old.txt", "d\\old.txt.bak", "replaced");
  zq::ReplaceFiles(&r, 1);
  EXPECT_EQ(r.outcome, zq::kUnchanged);
  EXPECT_EQ(r.why, zq::host::kWhyDenied);
  EXPECT_EQ(At("d\\old.txt"), "installed");
  EXPECT_TRUE(Leftovers().empty());
}

// A file another program holds for a moment (a scanner) is waited for, then
// changed; one it holds past the waiting is left as it was, and told held.
TEST(FileChangeRules, AFileHeldForAMomentIsWaitedForAndOneHeldLongerIsLeft) {
  for (int times : {2, -1}) {
    SCOPED_TRACE(times);
    Fresh();
    fake::AddFile("d\\old.txt", "installed");
    fake::FailCalls("rename!", "d\\old.txt", zq::host::kWhyHeld, times);
    zq::Replacement r = Make("d\\old.txt", "d\\old.txt.bak", "replaced");
    zq::ReplaceFiles(&r, 1);
    if (times > 0) {
      EXPECT_EQ(r.outcome, zq::kChangedWithBackup);
      EXPECT_EQ(At("d\\old.txt"), "replaced");
      EXPECT_EQ(fake::paused_ms, 10 + 20);
    } else {
      EXPECT_EQ(r.outcome, zq::kUnchanged);
      EXPECT_EQ(r.why, zq::host::kWhyHeld);
      EXPECT_EQ(At("d\\old.txt"), "installed");
      EXPECT_EQ(fake::paused_ms, 2000);  // about two seconds in all
    }
    EXPECT_EQ(At("d\\old.txt.bak"), times > 0 ? "installed" : "<none>");
    EXPECT_TRUE(Leftovers().empty());
  }
}

}  // namespace
