#include "quorpatch.h"

#include <algorithm>
#include <map>

#include "disk.h"
#include "record.h"
#include "test_util.h"

namespace {

using zq::host::kWhyFailed;
using zq_test::Archive;
using zq_test::Entry;
using zq_test::Int32;

const char kRecord[] = "zelQuorlamPatch-0000000000000000.zq-record";

// The index of the first call that begins with `start` (-1 for none), and
// of the last.
long First(const std::string& start) { return zq_test::FirstStarting(start); }
long Last(const std::string& start) { return zq_test::LastStarting(start); }
long Count(const std::string& start) {
  return std::count_if(fake::calls.begin(), fake::calls.end(),
                       [&](const std::string& call) { return call.compare(0, start.size(), start) == 0; });
}

// The first call that changes a name of the player's: a move or a naming
// whose target is not one of the program's own unfinished names.
long FirstChange() {
  for (size_t i = 0; i < fake::calls.size(); ++i) {
    const std::string& call = fake::calls[i];
    bool move = call.compare(0, 7, "rename ") == 0 || call.compare(0, 8, "rename! ") == 0;
    bool part = call.size() >= 8 && call.compare(call.size() - 8, 8, ".zq-part") == 0;
    if (call.compare(0, 10, "name-file ") == 0 || (move && !part)) return static_cast<long>(i);
  }
  return -1;
}

// Every call whose line begins with `start` fails (for calls on an open
// file, whose lines name it but which FailCalls does not match by path).
void FailLines(const std::string& start) {
  fake::before_call = [start](size_t, const std::string& line) {
    if (line.compare(0, start.size(), start) == 0) fake::FailNthCall(0, kWhyFailed);
  };
}

// The content at `path` itself ("<none>" for no file there).
std::string At(const std::string& path) {
  auto it = fake::files.find(path);
  return it != fake::files.end() && it->second.type == zq::host::kTypeFile ? it->second.data : "<none>";
}

bool IsFolder(const std::string& path) {
  return fake::files.count(path) && fake::files[path].type == zq::host::kTypeFolder;
}

class QuorpatchTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq::disk::BeginRun();
    zq_test::UseTaggedCatalogue();
  }

  std::string Run(const std::string& archive) {
    fake::payloads[101] = archive;
    fake::screen.clear();
    zq::apply_quorpatch();
    return zq_test::Tagged(fake::screen);
  }
};

TEST_F(QuorpatchTest, WritesEachEntryWithItsDirectoriesAndBackup) {
  fake::AddFile("game\\old.txt", "original");
  fake::AddFile("game\\old.txt.bak", "older backup");
  fake::AddFile("top.txt.bak", "from an earlier run");
  std::string out = Run(Archive({{"game\\new dir\\deep er\\f.txt", "abc"},
                                 {"game\\old.txt", "replaced"},
                                 {"top.txt", "t"}}));
  EXPECT_EQ(out,
            "S{14 3}{15 game\\new dir\\deep er\\f.txt}{15 game\\old.txt}{15 top.txt}{17 3 3}");
  // Each file's folders come just before it; every new content and backup
  // is written and flushed before any file changes, and everything is on
  // disk before the totals show.
  long record = First(std::string("write ") + kRecord);
  long made = First("mkdir game\\new dir\\deep er");
  long written = First("write game\\new dir\\deep er\\");
  long flush = First("flush-disk 0");
  long change = FirstChange();
  ASSERT_GE(record, 0);
  EXPECT_LT(record, First("mkdir "));
  EXPECT_LT(First("sync ") , First("mkdir ")) << "the record is on disk first";
  EXPECT_LT(First("mkdir game\\new dir"), made);
  EXPECT_LT(made, written);
  EXPECT_GE(written, 0);
  EXPECT_LT(Last("write "), flush);
  EXPECT_LT(First("link game\\old.txt -> game\\old.txt.bak.ready.zq-part"), flush);
  EXPECT_LT(flush, change);
  // The older backup is not the patch's: it is kept beside itself, before
  // the file changes, and the file's old content takes its place after.
  long aside = First("rename game\\old.txt.bak -> game\\old.txt.bak.zq-kept-0000000000000000");
  long placed = First("rename! game\\old.txt.zq-part -> game\\old.txt");
  long backed = First("rename! game\\old.txt.bak.ready.zq-part -> game\\old.txt.bak");
  EXPECT_GT(aside, flush);
  EXPECT_GT(placed, aside);
  EXPECT_GT(backed, placed);
  // Everything is on disk before the totals show.
  EXPECT_GT(Last("flush-disk 0"), First("name-file top.txt"));
  EXPECT_GT(First("show"), Last("flush-disk 0"));
  EXPECT_EQ(fake::screen_at_flush.find("{17"), std::string::npos);
  EXPECT_NE(fake::screen_at_flush.find("{15 top.txt}"), std::string::npos);
  EXPECT_EQ(fake::files["game\\old.txt.bak"].data, "original");
  EXPECT_EQ(fake::files["game\\old.txt.bak.zq-kept-0000000000000000"].data, "older backup");
  EXPECT_EQ(fake::files["game\\new dir\\deep er\\f.txt"].data, "abc");
  EXPECT_EQ(fake::files["game\\old.txt"].data, "replaced");
  EXPECT_EQ(fake::files["game\\old.txt.bak"].data, "original");
  // A file that was not there has nothing to save: an older backup stays.
  EXPECT_EQ(fake::files["top.txt.bak"].data, "from an earlier run");
}

// Files are changed a batch at a time; an entry that touches a name a
// pending entry writes waits for it, so the result is that of one entry
// after another.
TEST_F(QuorpatchTest, EntriesSeeWhatTheEntriesBeforeThemWrote) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* out;
    std::map<std::string, std::string> after;
    long flushes;  // one for each batch that wrote, and the run's last
  };
  const Case cases[] = {
      {"a file where a later entry needs a folder",
       {{"d", "file"}, {"d\\f", "in d"}},
       "S{14 2}{15 d}{16 d\\f}{17 1 2}",
       {{"d", "file"}}, 2},
      // The backup is made once, by the first change: it keeps what the
      // player had, not what the run wrote first.
      {"the same name twice", {{"old", "1"}, {"old", "2"}}, "S{14 2}{15 old}{15 old}{17 2 2}",
       {{"old", "2"}, {"old.bak", "0"}}, 3},
      // The game's names are matched ignoring case, as where it was
      // installed, even on a disk that tells case apart: one file.
      {"the same name in other letter case", {{"x", "1"}, {"X", "2"}},
       "S{14 2}{15 x}{15 X}{17 2 2}", {{"x", "2"}, {"X", "<none>"}}, 3},
      {"a name that is another's backup",
       {{"old", "1"}, {"old.bak", "2"}},
       "S{14 2}{15 old}{15 old.bak}{17 2 2}",
       {{"old", "1"}, {"old.bak", "2"}, {"old.bak.bak", "0"}}, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    fake::AddFile("old", "0");
    EXPECT_EQ(Run(Archive(c.entries)), c.out) << c.what;
    for (const auto& [path, data] : c.after) EXPECT_EQ(At(path), data) << c.what << ": " << path;
    // Each entry waited for the one before: two batches, each flushed, and
    // the flush of what they changed before the totals.
    EXPECT_EQ(Count("flush-disk"), c.flushes) << c.what;
    EXPECT_GT(Last("flush-disk"), Last("rename")) << c.what;
    EXPECT_LT(Last("flush-disk"), First("show")) << c.what;
  }
}

TEST_F(QuorpatchTest, CountsOfZeroOrLessExtractNothing) {
  EXPECT_EQ(Run(Int32(0)), "S{14 0}{17 0 0}");
  EXPECT_EQ(Run(Int32(-4) + Entry("a.txt", "x")), "S{14 -4}{17 0 -4}");
  EXPECT_EQ(fake::files.count("a.txt"), 0u);
  fake::payloads.clear();
  EXPECT_EQ(Run(""), "S{14 0}{17 0 0}");
}

TEST_F(QuorpatchTest, SizesOfZeroOrLessCreateOrEmptyTheFile) {
  fake::AddFile("full.txt", "was full");
  std::string archive = Int32(3) + Entry("new.txt", "") + "full.txt" + std::string(1, '\0') +
                        Int32(-9) + Entry("next.txt", "n");
  EXPECT_EQ(Run(archive), "S{14 3}{15 new.txt}{15 full.txt}{15 next.txt}{17 3 3}");
  EXPECT_EQ(fake::files["new.txt"].data, "");
  EXPECT_EQ(fake::files["full.txt"].data, "");
  EXPECT_EQ(fake::files["full.txt.bak"].data, "was full");
  EXPECT_EQ(fake::files["next.txt"].data, "n");
}

TEST_F(QuorpatchTest, NamesAreHandedOnAndShownInUtf8) {
  // Windows-1252: 0xE9 'é', 0x9C 'œ', 0x92 '’'.
  std::string stored = "soci\xE9t\xE9\\c\x9C" "ur l\x92" "entr\xE9" "e.txt";
  EXPECT_EQ(Run(Archive({{stored, "x"}})),
            "S{14 1}{15 société\\cœur l’entrée.txt}{17 1 1}");
  EXPECT_EQ(fake::files["société\\cœur l’entrée.txt"].data, "x");
  EXPECT_TRUE(IsFolder("société"));
}

// A name reaches the screen as text: a control character in it never makes
// the terminal act (clear the screen, set its title).
TEST_F(QuorpatchTest, ControlCharactersInNamesAreShownHarmless) {
  // ESC refuses the name; 0x9D is a Windows-1252 byte that Windows keeps in a
  // name, U+009D, which a terminal may take for a command.
  std::string out = Run(Archive({{"a\x1b]0;owned\x07.txt", "1"}, {"b\x9D.txt", "2"}}));
  EXPECT_EQ(out, "S{14 2}{16 a?]0;owned?.txt}{15 b?.txt}{17 1 2}");
  EXPECT_EQ(fake::files["b\xC2\x9D.txt"].data, "2");
}

TEST_F(QuorpatchTest, TakesNamesOfUpTo2043Bytes) {
  // In folders of 250 bytes: no disk takes a longer component.
  std::string longest;
  while (longest.size() + 251 < 2043) longest += std::string(250, 'n') + "\\";
  longest += std::string(2043 - longest.size(), 'n');
  fake::AddFile(longest, "before");
  EXPECT_EQ(Run(Archive({{longest, "after"}})), "S{14 1}{15 " + longest + "}{17 1 1}");
  EXPECT_EQ(fake::files[longest].data, "after");
  EXPECT_EQ(fake::files[longest + ".bak"].data, "before");
}

// Each refused entry is followed by a good one that must still be read from
// the right place and written.
TEST_F(QuorpatchTest, RefusesNamesThatLeaveTheWorkingDirectory) {
  const std::string unsafe[] = {"\\root.txt", "..\\up.txt", "a\\..\\..\\up.txt", "C:\\x.txt",
                                "a/../../x.txt", "a\\b.zq-part", std::string(2044, 'L'),
                                "lpt1\\x.txt", "dir2 \\y.txt"};
  for (const std::string& name : unsafe) {
    SetUp();
    std::string out = Run(Archive({{name, "evil"}, {"good.txt", "fine"}}));
    EXPECT_EQ(out, "S{14 2}{16 " + name.substr(0, 2047) + "}{15 good.txt}{17 1 2}") << name;
    // Nothing is made for the refused name, not even a folder.
    std::vector<std::string> names;
    for (const auto& entry : fake::files) names.push_back(entry.first);
    EXPECT_EQ(names, std::vector<std::string>({"good.txt", kRecord})) << name;
    EXPECT_EQ(First("mkdir "), -1) << name;
    EXPECT_LT(First("flush-disk"), FirstChange()) << name;
    EXPECT_EQ(fake::files["good.txt"].data, "fine");
  }
  SetUp();
  std::string empty_name = Int32(2) + std::string(1, '\0') + Int32(4) + "evil" + Entry("g", "1");
  EXPECT_EQ(Run(empty_name), "S{14 2}{16 }{15 g}{17 1 2}");
}

TEST_F(QuorpatchTest, AnEntryThatCannotBeWrittenIsSkippedAndTheRestGoOn) {
  struct Case {
    const char* what;
    void (*arrange)();
    bool written;      // a new content of d\x was written before it was given up
    const char* kept;  // what d\x still holds, "" for a directory, null for nothing
  };
  const Case cases[] = {
      {"read-only file", [] { fake::AddFile("d\\x", "mine", true); }, false, "mine"},
      {"directory in the way", [] { fake::AddDirectory("d\\x"); }, false, ""},
      {"file where a directory should be", [] { fake::AddFile("d", "a file"); }, false, nullptr},
      {"backup impossible",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::FailCalls("link", "d\\x.bak.ready.zq-part", kWhyFailed);
         fake::FailCalls("open", "d\\x.bak.copy.zq-part", kWhyFailed);
       },
       true, "mine"},
      {"folder where the backup goes",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::files.erase("d\\x.bak");
         fake::AddDirectory("d\\x.bak");
       },
       false, "mine"},
      {"write fails",
       [] {
         fake::AddFile("d\\x", "mine");
         FailLines("write d\\x.zq-part");
       },
       true, "mine"},
      {"move into place fails",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::FailCalls("rename!", "d\\x", kWhyFailed);
       },
       true, "mine"},
  };
  // What is kept of a file that cannot take its new content goes again.
  const std::string unplaced = "move into place fails";
  for (const Case& c : cases) {
    SetUp();
    fake::AddFile("d\\x.bak", "older backup");
    c.arrange();
    bool backup_is_folder = IsFolder("d\\x.bak");
    // A folder at the name is no file to record: it is left out before the disk.
    // So is a folder at its backup's name: it could not be kept aside.
    bool left_out = IsFolder("d\\x") || backup_is_folder;
    // A file where the folder goes is known from the listing: no folder is
    // tried there.
    bool no_folder = left_out || At("d") != "<none>";
    std::string out = Run(Archive({{"d\\x", "new"}, {"y", "why"}}));
    EXPECT_EQ(out, "S{14 2}{16 d\\x}{15 y}{17 1 2}") << c.what;
    EXPECT_EQ(fake::Called("mkdir d"), !no_folder) << c.what;
    EXPECT_EQ(fake::Called("write d\\x.zq-part"), c.written) << c.what;
    // The older backup, not the patch's, goes aside first, and comes back.
    long aside = First("rename d\\x.bak -> d\\x.bak.zq-kept-0000000000000000");
    long back = First("rename d\\x.bak.zq-kept-0000000000000000 -> d\\x.bak");
    if (c.what == unplaced) {
      EXPECT_GE(aside, 0) << c.what;
      EXPECT_GT(back, aside) << c.what;
      EXPECT_GT(First("remove d\\x.bak.ready.zq-part"), aside) << c.what;
    } else {
      EXPECT_EQ(aside, -1) << c.what;
    }
    EXPECT_LT(First("flush-disk"), First("name-file y")) << c.what;
    if (c.kept != nullptr) {
      EXPECT_EQ(fake::files["d\\x"].data, c.kept) << c.what;
    }
    if (!backup_is_folder && IsFolder("d")) {
      EXPECT_EQ(fake::files["d\\x.bak"].data, "older backup") << c.what;
    }
    for (const auto& entry : fake::files)
      EXPECT_EQ(entry.first.find(".zq-part"), std::string::npos) << c.what << ": " << entry.first;
    EXPECT_EQ(fake::files["y"].data, "why") << c.what;
  }
}

// A second run: a file that already holds its entry's data is neither saved
// nor written, so its backup keeps what the player had; it reads as
// extracted all the same. A file that differs is replaced as ever.
TEST_F(QuorpatchTest, AFileThatAlreadyHoldsItsDataIsLeftAlone) {
  fake::AddFile("d\\same", "new");
  fake::AddFile("d\\same.bak", "the player's");
  fake::AddFile("d\\other", "neu");
  EXPECT_EQ(Run(Archive({{"d\\same", "new"}, {"d\\other", "new"}})),
            "S{14 2}{15 d\\same}{15 d\\other}{17 2 2}");
  // Found new before the disk is asked to change anything: what a stopped
  // run left beside it is settled, and nothing else is done for it, not
  // even its folder.
  for (const std::string& call : fake::calls) {
    if (call.compare(0, 6, "write ") == 0 || call.compare(0, 4, "link") == 0 || call.compare(0, 6, "rename") == 0 ||
        call.compare(0, 6, "remove") == 0) {
      EXPECT_EQ(call.find("d\\same"), std::string::npos) << call;
    }
  }
  EXPECT_EQ(Count("mkdir d"), 1);
  EXPECT_LT(First("mkdir d"), First("write d\\other.zq-part"));
  EXPECT_LT(First("flush-disk"), First("rename! d\\other.zq-part -> d\\other"));
  EXPECT_EQ(fake::files["d\\other"].data, "new");
  EXPECT_EQ(fake::files["d\\same.bak"].data, "the player's");
  EXPECT_EQ(fake::files["d\\other.bak"].data, "neu");
}

// A file replaced is opened once, from its look for the record to its
// change; a file put at its name in between is not the one the record
// describes: it stays as it is, with no backup of the patch's.
TEST_F(QuorpatchTest, AFileReplacedIsOpenedOnceAndOneSwappedInSinceStays) {
  for (bool swapped : {false, true}) {
    SetUp();
    fake::AddFile("d\\old", "original");
    fake::AddFile("d\\two", "second");
    bool done = false;
    if (swapped) {
      fake::before_call = [&](size_t, const std::string& line) {
        // Once both were looked at for the record, before either changes.
        if (done || line.compare(0, 12, "open d\\two r") != 0) return;
        done = true;
        fake::files.erase("d\\old");
        fake::AddFile("d\\old", "swapped in");
      };
    }
    std::string out = Run(Archive({{"d\\old", "new"}, {"d\\two", "new two"}}));
    fake::before_call = nullptr;
    EXPECT_EQ(Count("open d\\old "), 1) << out;
    EXPECT_EQ(Count("open d\\two "), 1);
    EXPECT_EQ(fake::files["d\\old"].data, swapped ? "swapped in" : "new") << swapped;
    EXPECT_EQ(fake::files.count("d\\old.bak"), swapped ? 0u : 1u) << swapped;
    if (!swapped) {
      EXPECT_EQ(fake::files["d\\old.bak"].data, "original");
    }
    EXPECT_EQ(fake::files["d\\two"].data, "new two");
    EXPECT_EQ(fake::files["d\\two.bak"].data, "second");
    EXPECT_EQ(out.find("{15 d\\old}") == std::string::npos, swapped) << out;
  }
}

// Another run, another patch's maybe, stopped once it had swapped a file's
// names with its new content: the file's original lies beside it as
// FILE.zq-swap, and this patch's record says nothing of it. The file and
// that original stay as they are, whatever an entry this run could make
// of the file would say.
TEST_F(QuorpatchTest, AnOriginalSwappedOutByAnotherRunStaysWithItsFile) {
  fake::AddFile("d\\old", "the other patch's");
  fake::AddFile("d\\old.zq-swap", "original");
  fake::AddFile("d\\two", "second");
  // Twice: the second run reads the record the first one left.
  for (int run = 0; run < 2; ++run) {
    zq::disk::BeginRun();
    std::string out = Run(Archive({{"d\\old", "new"}, {"d\\two", "new two"}}));
    EXPECT_EQ(fake::files["d\\old.zq-swap"].data, "original") << run << out;
    EXPECT_EQ(fake::files["d\\old"].data, "the other patch's") << run;
    EXPECT_EQ(fake::files.count("d\\old.bak"), 0u) << run;
    EXPECT_EQ(out.find("{15 d\\old}"), std::string::npos) << run << out;
    EXPECT_EQ(fake::files["d\\two"].data, "new two") << run;
  }
}

// A disk that cannot confirm what was written gets no file changed, and the
// totals do not claim otherwise.
TEST_F(QuorpatchTest, ADiskThatCannotConfirmTheFilesHasNoneCounted) {
  fake::texts[24] = "{24}";
  fake::FailCalls("flush-disk", "", kWhyFailed);
  fake::AddFile("a", "old");
  EXPECT_EQ(Run(Archive({{"a", "new"}, {"b", "bee"}})), "S{14 2}{16 a}{16 b}{24}{17 0 2}");
  EXPECT_EQ(fake::files["a"].data, "old");
  EXPECT_EQ(fake::files.count("b"), 0u);
  // A catalogue without that text still shows the truth in the totals.
  EXPECT_EQ(FirstChange(), -1);
  SetUp();
  fake::FailCalls("flush-disk", "", kWhyFailed);
  EXPECT_EQ(Run(Archive({{"b", "bee"}})), "S{14 1}{16 b}{17 0 1}");
}

// Deep names in many folders note more names than one batch's tables hold:
// the batch is placed before they fill, and every file is written.
TEST_F(QuorpatchTest, ManyFoldersNeverFillTheTablesOfNames) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 4000; ++i)
    entries.push_back({"mods\\m" + std::to_string(i) + "\\a\\b\\c\\d\\e\\f\\g\\h\\i.txt", "x"});
  std::string out = Run(Archive(entries));
  EXPECT_NE(out.find("{17 4000 4000}"), std::string::npos) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
  EXPECT_EQ(fake::files["mods\\m3999\\a\\b\\c\\d\\e\\f\\g\\h\\i.txt"].data, "x");
  EXPECT_GT(Count("flush-disk"), 3);
}

TEST_F(QuorpatchTest, StopsAtTheFirstEntryThatRunsPastTheEnd) {
  const std::string good = Entry("a", "1");
  const std::pair<const char*, std::string> cases[] = {
      {"count larger than the entries", Int32(3) + good},
      {"name without terminator", Int32(2) + good + "b"},
      {"size field cut short", Int32(2) + good + "b" + std::string(1, '\0') + "\x02"},
      {"data past the end", Int32(2) + good + "b" + std::string(1, '\0') + Int32(100) + "short"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::string out = Run(c.second);
    int count = static_cast<unsigned char>(c.second[0]);
    EXPECT_EQ(out, "S{14 " + std::to_string(count) + "}{15 a}{17 1 " + std::to_string(count) + "}")
        << c.first;
    EXPECT_EQ(fake::files.count("b"), 0u) << c.first;
  }
}

}  // namespace

namespace {

// The folders a run makes are named in the record, each once, outermost
// first, in the segment that covers the batch that makes them; a folder
// that stands, in any letter case, is not. A folder the record cannot name
// is not made, nor is the file in it changed.
TEST_F(QuorpatchTest, TheFoldersARunMakesAreRecordedBeforeTheyAreMade) {
  fake::AddDirectory("Shared");
  fake::AddFile("game\\old.txt", "original");
  Run(Archive({{"game\\new\\deep\\a.txt", "a"},
               {"game\\new\\deep\\b.txt", "b"},
               {"game\\new\\c.txt", "c"},
               {"game\\old.txt", "replaced"},
               {"shared\\lit\\d.txt", "d"},
               {"top\\e.txt", "e"}}));
  // The run's one batch: its segment is the record's first write.
  EXPECT_LT(First(std::string("write ") + kRecord), First("mkdir "));
  EXPECT_EQ(Count(std::string("write ") + kRecord), 1);
  int why = 0;
  ASSERT_EQ(zq::ReadRecord(&why), zq::kRecordFound);
  std::vector<std::string> made;
  for (int n = 0; const zq::RecordEntry* e = zq::RecordEntryAt(n); ++n) {
    if (e->before == zq::kBeforeNoFolder) {
      EXPECT_EQ(e->size, 0) << n;
      EXPECT_EQ(e->digest[0] | e->digest[15] | e->window_digest[0], 0) << n;
      made.push_back(std::string(e->name, static_cast<size_t>(e->name_length)));
    }
  }
  EXPECT_EQ(made, std::vector<std::string>({"game\\new", "game\\new\\deep", "shared\\lit", "top"}));
  EXPECT_EQ(fake::files["game\\new\\deep\\b.txt"].data, "b");

  // A record that cannot be written names no folder: none is made.
  SetUp();
  FailLines(std::string("write ") + kRecord);
  EXPECT_EQ(Run(Archive({{"new\\f.txt", "f"}})), "S{14 1}{16 new\\f.txt}{17 0 1}");
  EXPECT_EQ(fake::files.count("new"), 0u);
}

// What the record of the patch cannot cover is not done: a record that
// cannot be written leaves every file as it was.
TEST_F(QuorpatchTest, NothingChangesThatTheRecordCannotCover) {
  fake::AddFile("a", "old");
  FailLines(std::string("write ") + kRecord);
  EXPECT_EQ(Run(Archive({{"a", "new"}, {"b", "bee"}})), "S{14 2}{16 a}{16 b}{17 0 2}");
  EXPECT_EQ(fake::files["a"].data, "old");
  EXPECT_EQ(fake::files.count("a.bak"), 0u);
  EXPECT_EQ(fake::files.count("b"), 0u);
  EXPECT_EQ(FirstChange(), -1);
  EXPECT_EQ(First("mkdir "), -1);
  EXPECT_FALSE(fake::Called("write a.zq-part"));
}

}  // namespace
