// The seam's contract, as every host gives it: the disk in memory, the Linux
// host (on each kind of disk players use) and the Windows host (under Wine)
// run these same tests, so that what the program above the seam relies on
// cannot differ between them. Each test works in a fresh, empty folder that
// is the working directory; contract_place.h makes what the seam cannot.
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/contract_place.h"
#include "platform/platform.h"

namespace {

using namespace zq::host;

// ---- What a test does through the seam ----------------------------------

File OpenOk(const std::string& path, int flags) {
  File file = -1;
  Why why = Open(path.c_str(), flags, &file);
  EXPECT_EQ(why, kWhyNone) << "open " << path;
  return why == kWhyNone ? file : -1;
}

void Put(const std::string& path, const std::string& content) {
  File file = OpenOk(path, kOpenWrite | kOpenCreate);
  ASSERT_NE(file, -1);
  EXPECT_EQ(Truncate(file, 0), kWhyNone);
  EXPECT_EQ(Write(file, 0, reinterpret_cast<const unsigned char*>(content.data()), static_cast<int>(content.size())),
            kWhyNone);
  EXPECT_EQ(Close(file), kWhyNone);
}

std::string ReadAll(File file) {
  std::string out;
  unsigned char chunk[4096];
  for (int got = 1; got > 0;) {
    if (Read(file, static_cast<long long>(out.size()), chunk, sizeof chunk, &got) != kWhyNone) return "<unread>";
    out.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
  }
  return out;
}

// The content at `path`, through a link when one stands there; "<none>"
// when it cannot be opened.
std::string Content(const std::string& path) {
  File file = -1;
  if (Open(path.c_str(), kOpenRead | kOpenFollow, &file) != kWhyNone) return "<none>";
  std::string out = ReadAll(file);
  Close(file);
  return out;
}

Stat StatAt(const std::string& path) {
  Stat st = {};
  EXPECT_EQ(StatOf(path.c_str(), &st), kWhyNone) << "stat " << path;
  return st;
}

Type TypeAt(const std::string& path) { return StatAt(path).type; }

DiskFacts FactsOf(const std::string& folder) {
  DiskFacts facts = {};
  EXPECT_EQ(DiskOf(folder.c_str(), &facts), kWhyNone) << folder;
  return facts;
}

struct Listing {
  Why why = kWhyNone;         // the first answer that was not kWhyNone
  std::map<std::string, std::vector<int>> types;  // each name, as often as listed
  bool split = false;         // an entry ran past what a read gave
};

// 4096 bytes a read, as the program reads at least: lowntfs-3g loses names
// when a listing is read a few hundred bytes at a time.
Listing List(const std::string& folder, int size = 4096) {
  Listing out;
  File listing = -1;
  out.why = OpenListing(folder.c_str(), &listing);
  if (out.why != kWhyNone) return out;
  std::vector<char> buffer(static_cast<size_t>(size));
  for (;;) {
    int got = 0;
    Why why = ReadListing(listing, buffer.data(), size, &got);
    if (why != kWhyNone) {
      out.why = why;
      break;
    }
    if (got == 0) break;
    EXPECT_LE(got, size);
    for (int at = 0; at < got;) {
      const char* name = buffer.data() + at + 1;
      const void* end = memchr(name, '\0', static_cast<size_t>(got - at - 1));
      if (end == nullptr) {
        out.split = true;
        break;
      }
      out.types[name].push_back(static_cast<unsigned char>(buffer[static_cast<size_t>(at)]));
      at += 2 + static_cast<int>(strlen(name));
    }
  }
  EXPECT_EQ(Close(listing), kWhyNone);
  return out;
}

// What the disk of ZQ_CONTRACT_DISK is known to be: -1 where it is not
// known, or differs between versions of its driver.
struct KnownDisk {
  const char* kind;
  int links, unnamed_files, flushes_whole, flushes_files, flushes_folders, ignores_case;
  int keeps_modes;  // a file's read-only mark, set by the system's own call, holds
  int exchanges;
};
const KnownDisk kKnownDisks[] = {
    {"", -1, -1, -1, -1, -1, -1, 1, -1},  // the test's own temporary folder
    {"fake", 1, 1, 1, 1, 1, 0, 1, 1},
    {"ext4", 1, 1, 1, 1, 1, 0, 1, 1},
    {"xfs", 1, 1, 1, 1, 1, 0, 1, 1},
    {"btrfs", 1, 1, 1, 1, 1, 0, 1, 1},
    {"overlayfs", 1, -1, 1, 1, 1, 0, 1, -1},
    // FUSE: syncfs does not reach the daemon's files, fsync does; whether
    // a second name is kept as such is the daemon's own, so a host may
    // not count on it; nor on two names swapped.
    {"ntfs_3g", -1, -1, 0, 1, -1, -1, 0, 0},
    {"lowntfs_3g", -1, -1, 0, 1, -1, -1, 0, 0},
    {"exfat_fuse", 0, -1, 0, 1, -1, -1, 0, 0},
    {"fat_fusefat", 0, -1, 0, 1, -1, -1, 0, 0},
};

const KnownDisk& ThisDisk() {
  static const KnownDisk unknown = {"unknown", -1, -1, -1, -1, -1, -1, -1, -1};
  for (const KnownDisk& known : kKnownDisks)
    if (contract::DiskKind() == known.kind) return known;
  return unknown;
}

void Note(const std::string& what) { std::cout << "[   NOTE   ] " << what << "\n"; }

class Contract : public testing::Test {
 protected:
  void SetUp() override {
    std::string why = contract::EnterScratch(testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(why, "");
  }
  void TearDown() override { contract::LeaveScratch(); }

  // Makes a link, or notes that this system cannot and answers false.
  static bool Linked(const std::string& target, const std::string& path) {
    if (contract::MakeLink(target, path)) return true;
    Note("no symbolic links here: the cases with one are left out");
    return false;
  }
};

// What stands at a name, as the cases below lay it.
enum Laid { kNothing, kAFile, kALinkToAFile, kADanglingLink, kAFolder, kAFifo };
const char* const kLaidWords[] = {"nothing", "a file", "a link to a file", "a dangling link", "a folder", "a FIFO"};

// Lays `what` at `path` ("target" beside it for a link to a file): false
// where this system cannot.
bool Lay(Laid what, const std::string& path) {
  switch (what) {
    case kNothing: return true;
    case kAFile: Put(path, "laid"); return true;
    case kALinkToAFile: Put("target", "target's"); return contract::MakeLink("target", path);
    case kADanglingLink: return contract::MakeLink("gone", path);
    case kAFolder: return MakeFolder(path.c_str()) == kWhyNone;
    case kAFifo: return contract::MakeFifo(path);
  }
  return false;
}

// What a test can see of a name laid so: its type, and what it leads to.
std::string Seen(const std::string& path) {
  Stat st = StatAt(path);
  return std::to_string(st.type) + ":" + Content(path) + "; target " + Content("target") + "; gone " +
         std::to_string(TypeAt("gone"));
}

// ---- Names ---------------------------------------------------------------

TEST_F(Contract, RenameReplacesOnlyWhenAsked) {
  for (Laid at_to : {kAFile, kALinkToAFile, kADanglingLink, kAFolder}) {
    SCOPED_TRACE(kLaidWords[at_to]);
    Put("from", "moving");
    if (!Lay(at_to, "to")) {
      Note(std::string("cannot lay ") + kLaidWords[at_to]);
      continue;
    }
    std::string before = Seen("to");
    EXPECT_EQ(Rename("from", "to", false), kWhyExists);
    EXPECT_EQ(Content("from"), "moving");
    EXPECT_EQ(Seen("to"), before);
    if (at_to != kAFolder) {
      EXPECT_EQ(Rename("from", "to", true), kWhyNone);
      EXPECT_EQ(TypeAt("from"), kTypeNone);
      EXPECT_EQ(TypeAt("to"), kTypeFile);
      EXPECT_EQ(Content("to"), "moving");
      EXPECT_EQ(Remove("to"), kWhyNone);
    } else {
      EXPECT_EQ(Remove("from"), kWhyNone);
      EXPECT_EQ(RemoveFolder("to"), kWhyNone);
    }
    Remove("target");
  }
  // A link is moved itself: what it leads to stays where it was.
  Put("target", "target's");
  if (!Linked("target", "link")) return;
  EXPECT_EQ(Rename("link", "moved", false), kWhyNone);
  EXPECT_EQ(TypeAt("link"), kTypeNone);
  EXPECT_EQ(TypeAt("moved"), kTypeLink);
  EXPECT_EQ(TypeAt("target"), kTypeFile);
  EXPECT_EQ(Content("moved"), "target's");
}

// Where the disk says it swaps two names, it does, in one step, a link at
// either swapped itself; where it does not say so, a swap is done or
// refused as unsupported, never half done.
TEST_F(Contract, ExchangeSwapsTwoNamesWhereTheDiskSaysItCan) {
  const bool exchanges = FactsOf("").exchanges;
  Put("a", "first");
  Put("b", "second");
  Why why = Exchange("a", "b");
  if (!exchanges) {
    ASSERT_TRUE(why == kWhyNone || why == kWhyUnsupported) << why;
    if (why == kWhyUnsupported) {
      EXPECT_EQ(Content("a"), "first");
      EXPECT_EQ(Content("b"), "second");
      Note("this disk swaps no names: the rest is left out");
      return;
    }
  }
  ASSERT_EQ(why, kWhyNone);
  EXPECT_EQ(Content("a"), "second");
  EXPECT_EQ(Content("b"), "first");
  // Nothing to swap with: both stay.
  EXPECT_EQ(Exchange("a", "missing"), kWhyMissing);
  EXPECT_EQ(Content("a"), "second");
  EXPECT_EQ(TypeAt("missing"), kTypeNone);
  Put("target", "target's");
  if (!Linked("target", "link")) return;
  EXPECT_EQ(Exchange("a", "link"), kWhyNone);
  EXPECT_EQ(TypeAt("a"), kTypeLink);
  EXPECT_EQ(TypeAt("link"), kTypeFile);
  EXPECT_EQ(Content("link"), "second");
  EXPECT_EQ(Content("target"), "target's");
}

TEST_F(Contract, OpenNewRefusesAnythingAtTheName) {
  for (Laid at : {kAFile, kALinkToAFile, kADanglingLink, kAFolder}) {
    for (int follow : {0, static_cast<int>(kOpenFollow)}) {
      SCOPED_TRACE(std::string(kLaidWords[at]) + (follow ? ", followed" : ""));
      if (!Lay(at, "name")) {
        Note(std::string("cannot lay ") + kLaidWords[at]);
        continue;
      }
      std::string before = Seen("name");
      File file = -1;
      EXPECT_EQ(Open("name", kOpenWrite | kOpenCreate | kOpenNew | follow, &file), kWhyExists);
      EXPECT_EQ(Seen("name"), before);
      if (at == kAFolder)
        EXPECT_EQ(RemoveFolder("name"), kWhyNone);
      else
        EXPECT_EQ(Remove("name"), kWhyNone);
      Remove("target");
    }
  }
  File file = -1;
  EXPECT_EQ(Open("name", kOpenWrite | kOpenNew, &file), kWhyNone);
  EXPECT_EQ(Close(file), kWhyNone);
  EXPECT_EQ(TypeAt("name"), kTypeFile);
}

TEST_F(Contract, OpenGoesThroughALinkOnlyWhenTold) {
  Put("target", "target's");
  File file = OpenOk("target", kOpenRead);
  Stat st = {};
  EXPECT_EQ(StatOpen(file, &st), kWhyNone);
  EXPECT_TRUE(st.at_own_name);
  EXPECT_EQ(st.type, kTypeFile);
  EXPECT_EQ(st.size, 8);
  Close(file);
  if (!Linked("target", "link")) return;
  for (int flags : {0 | kOpenRead, 0 | kOpenWrite, kOpenRead | kOpenWrite | kOpenCreate}) {
    SCOPED_TRACE(flags);
    file = -1;
    EXPECT_EQ(Open("link", flags, &file), kWhyLink);
    if (file != -1) {
      const unsigned char overwrite[] = "XXXX";
      Write(file, 0, overwrite, 4);
      Close(file);
    }
    EXPECT_EQ(Content("target"), "target's");
  }
  file = OpenOk("link", kOpenRead | kOpenFollow);
  EXPECT_EQ(ReadAll(file), "target's");
  EXPECT_EQ(StatOpen(file, &st), kWhyNone);
  EXPECT_FALSE(st.at_own_name);
  EXPECT_EQ(st.type, kTypeFile);
  EXPECT_EQ(Close(file), kWhyNone);
}

// A FIFO at a name never holds the program: Open answers at once, whatever
// it answers (a host that blocks hangs this test until its time is up).
TEST_F(Contract, OpenNeverWaitsOnAFifo) {
  if (!contract::MakeFifo("fifo")) GTEST_SKIP() << "no FIFOs here";
  for (int flags : {0 | kOpenRead, 0 | kOpenWrite, kOpenRead | kOpenFollow}) {
    File file = -1;
    if (Open("fifo", flags, &file) == kWhyNone) Close(file);
  }
  EXPECT_EQ(TypeAt("fifo"), kTypeOther);
}

TEST_F(Contract, StatOfTellsWhatStandsAtAName) {
  struct Case {
    Laid laid;
    const char* path;
    Type type;
  } const cases[] = {
      {kNothing, "nothing", kTypeNone},         {kNothing, "missing\\nothing", kTypeNone},
      {kAFile, "file", kTypeFile},              {kAFolder, "folder", kTypeFolder},
      {kALinkToAFile, "link", kTypeLink},       {kADanglingLink, "dangling", kTypeLink},
      {kAFifo, "fifo", kTypeOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kLaidWords[c.laid]);
    if (!Lay(c.laid, c.path)) {
      Note(std::string("cannot lay ") + kLaidWords[c.laid]);
      continue;
    }
    Stat st = {};
    EXPECT_EQ(StatOf(c.path, &st), kWhyNone);
    EXPECT_EQ(st.type, c.type);
    if (c.type == kTypeFile) {
      EXPECT_EQ(st.size, 4);
      EXPECT_EQ(st.links, 1);
      EXPECT_FALSE(st.read_only);
      EXPECT_TRUE(st.at_own_name);
    }
  }
}

TEST_F(Contract, TwoNamesOfOneFileAreOneFile) {
  Put("one", "shared");
  Put("other", "shared");
  Stat one = StatAt("one"), other = StatAt("other");
  EXPECT_EQ(one.disk, other.disk);
  EXPECT_NE(one.id, other.id);
  if (!FactsOf("").links) GTEST_SKIP() << "this disk keeps no second names";
  ASSERT_EQ(Link("one", "two"), kWhyNone);
  Stat two = StatAt("two");
  one = StatAt("one");
  EXPECT_EQ(two.type, kTypeFile);
  EXPECT_EQ(two.disk, one.disk);
  EXPECT_EQ(two.id, one.id);
  EXPECT_EQ(one.links, 2);
  EXPECT_EQ(two.links, 2);
  // Written through one name, read through the other.
  File file = OpenOk("one", kOpenWrite);
  const unsigned char changed[] = "S";
  EXPECT_EQ(Write(file, 0, changed, 1), kWhyNone);
  EXPECT_EQ(Close(file), kWhyNone);
  EXPECT_EQ(Content("two"), "Shared");
  EXPECT_EQ(Link("one", "other"), kWhyExists);
  EXPECT_EQ(Remove("one"), kWhyNone);
  EXPECT_EQ(StatAt("two").links, 1);
}

TEST_F(Contract, ReadOnlyMarkIsToldAndTakenOff) {
  Put("file", "kept");
  if (ThisDisk().keeps_modes != 1 || !contract::MakeReadOnly("file"))
    GTEST_SKIP() << "this disk keeps no read-only mark";
  EXPECT_TRUE(StatAt("file").read_only);
  EXPECT_EQ(MayWrite("file"), contract::WritesAnything() ? kWhyNone : kWhyDenied);
  if (Linked("file", "link")) {
    EXPECT_EQ(MayWrite("link"), contract::WritesAnything() ? kWhyNone : kWhyDenied);
    EXPECT_FALSE(StatAt("link").read_only);
  }
  // Its attributes carried to another file: read-only too.
  Put("copy", "copied");
  File from = OpenOk("file", kOpenRead), to = OpenOk("copy", kOpenRead | kOpenWrite);
  EXPECT_EQ(CopyAttributes(from, to), kWhyNone);
  Close(from);
  Close(to);
  EXPECT_TRUE(StatAt("copy").read_only);
  for (const char* name : {"file", "copy"}) {
    EXPECT_EQ(MakeWritable(name), kWhyNone) << name;
    EXPECT_FALSE(StatAt(name).read_only) << name;
    EXPECT_EQ(MayWrite(name), kWhyNone) << name;
  }
}

TEST_F(Contract, MissingNamesAreMissing) {
  File file = -1;
  Stat st = {};
  DiskFacts facts = {};
  long long free_bytes = 0, block = 0;
  struct Case {
    const char* call;
    std::function<Why()> run;
  } const cases[] = {
      {"open", [&] { return Open("nothing", kOpenRead, &file); }},
      {"open to write", [&] { return Open("nothing", kOpenWrite | kOpenFollow, &file); }},
      {"open made in a missing folder", [&] { return Open("missing\\new", kOpenWrite | kOpenCreate, &file); }},
      {"rename", [] { return Rename("nothing", "new", false); }},
      {"rename into a missing folder", [] { return Rename("here", "missing\\new", true); }},
      {"link", [] { return Link("nothing", "new"); }},
      {"remove", [] { return Remove("nothing"); }},
      {"remove folder", [] { return RemoveFolder("nothing"); }},
      {"make folder in a missing folder", [] { return MakeFolder("missing\\new"); }},
      {"list", [&] { return OpenListing("nothing", &file); }},
      {"make writable", [] { return MakeWritable("nothing"); }},
      {"may write", [] { return MayWrite("nothing"); }},
      {"disk of", [&] { return DiskOf("nothing", &facts); }},
      {"disk room", [&] { return DiskRoom("nothing", &free_bytes, &block); }},
  };
  Put("here", "here");
  for (const Case& c : cases) EXPECT_EQ(c.run(), kWhyMissing) << c.call;
  EXPECT_EQ(StatOf("nothing", &st), kWhyNone);
  EXPECT_EQ(Content("here"), "here");
  EXPECT_EQ(TypeAt("new"), kTypeNone);
}

TEST_F(Contract, FoldersAreMadeAndRemovedOnlyEmpty) {
  ASSERT_EQ(MakeFolder("folder"), kWhyNone);
  EXPECT_EQ(MakeFolder("folder"), kWhyExists);
  ASSERT_EQ(MakeFolder("folder\\inner"), kWhyNone);
  Put("folder\\inner\\file", "inside");
  EXPECT_EQ(RemoveFolder("folder"), kWhyNotEmpty);
  EXPECT_EQ(RemoveFolder("folder\\inner"), kWhyNotEmpty);
  EXPECT_EQ(Content("folder\\inner\\file"), "inside");
  EXPECT_EQ(Remove("folder\\inner\\file"), kWhyNone);
  EXPECT_EQ(RemoveFolder("folder\\inner"), kWhyNone);
  EXPECT_EQ(RemoveFolder("folder"), kWhyNone);
  EXPECT_EQ(TypeAt("folder"), kTypeNone);
  // A link is removed itself, never what it leads to.
  Put("target", "target's");
  if (!Linked("target", "link")) return;
  EXPECT_EQ(Remove("link"), kWhyNone);
  EXPECT_EQ(TypeAt("link"), kTypeNone);
  EXPECT_EQ(Content("target"), "target's");
}

// ---- Listings ------------------------------------------------------------

TEST_F(Contract, ListingGivesEveryNameOnce) {
  ASSERT_EQ(MakeFolder("many"), kWhyNone);
  std::map<std::string, Type> laid;
  for (int i = 0; i < 300; ++i) {
    std::string name = "name " + std::to_string(i);
    // Some near the longest a disk names (255 bytes), so that a few fill
    // most of a 4096-byte read's room for names, and a read ends inside
    // one.
    if (i % 7 == 0) name += std::string(250 - name.size(), static_cast<char>('a' + i % 26));
    if (i % 10 == 3) {
      ASSERT_EQ(MakeFolder(("many\\" + name).c_str()), kWhyNone);
      laid[name] = kTypeFolder;
    } else {
      Put("many\\" + name, "");
      laid[name] = kTypeFile;
    }
  }
  if (contract::MakeLink("name 1", "many\\a link")) laid["a link"] = kTypeLink;
  Listing listing = List("many");
  EXPECT_EQ(listing.why, kWhyNone);
  EXPECT_FALSE(listing.split);
  std::map<std::string, Type> listed;
  for (const auto& [name, types] : listing.types) {
    EXPECT_EQ(types.size(), 1u) << name;
    listed[name] = laid.count(name) && types[0] == kTypeNone ? laid[name] : static_cast<Type>(types[0]);
  }
  EXPECT_EQ(listed, laid);
  EXPECT_EQ(List("").types.count("many"), 1u);
}

TEST_F(Contract, ListingThatCannotBeReadIsAnError) {
  ASSERT_EQ(MakeFolder("real"), kWhyNone);
  Put("real\\inside", "");
  if (Linked("real", "via")) {
    // Listed through the link, where the folder lies.
    Listing through = List("via");
    EXPECT_EQ(through.why, kWhyNone);
    EXPECT_EQ(through.types.count("inside"), 1u);
  }
  if (!contract::DenyListing("real")) GTEST_SKIP() << "every folder can be listed here";
  Listing listing = List("real");
  contract::AllowListing("real");
  // Denied: never missing, which would say the folder holds nothing.
  EXPECT_EQ(listing.why, kWhyDenied) << "listed " << listing.types.size() << " names";
}

// ---- Files ---------------------------------------------------------------

TEST_F(Contract, WrittenBytesReadBack) {
  const DiskFacts facts = FactsOf("");
  File file = OpenOk("file", kOpenRead | kOpenWrite | kOpenCreate);
  const std::string text = "hello world";
  ASSERT_EQ(Write(file, 0, reinterpret_cast<const unsigned char*>(text.data()), 11), kWhyNone);
  ASSERT_EQ(Write(file, 2, reinterpret_cast<const unsigned char*>("XY"), 2), kWhyNone);
  struct Case {
    long long offset;
    int size;
    std::string got;
  } const cases[] = {
      {0, 64, "heXYo world"}, {6, 5, "world"}, {10, 8, "d"}, {11, 8, ""}, {1000, 8, ""},
  };
  for (const Case& c : cases) {
    unsigned char out[64];
    int got = -1;
    EXPECT_EQ(Read(file, c.offset, out, c.size, &got), kWhyNone);
    ASSERT_GE(got, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(got)), c.got) << "@" << c.offset;
  }
  Stat st = {};
  EXPECT_EQ(Truncate(file, 5), kWhyNone);
  EXPECT_EQ(StatOpen(file, &st), kWhyNone);
  EXPECT_EQ(st.size, 5);
  EXPECT_EQ(Truncate(file, 7), kWhyNone);
  EXPECT_EQ(ReadAll(file), std::string("heXYo\0\0", 7));
  EXPECT_EQ(Sync(file), facts.flushes_files ? kWhyNone : kWhyUnsupported);
  EXPECT_EQ(Close(file), kWhyNone);
  EXPECT_EQ(Content("file"), std::string("heXYo\0\0", 7));
  EXPECT_EQ(StatAt("file").size, 7);
}

TEST_F(Contract, LockIsHeldUntilClosed) {
  Put("lock", "");
  File first = OpenOk("lock", kOpenRead | kOpenWrite), second = OpenOk("lock", kOpenRead | kOpenWrite);
  EXPECT_EQ(Lock(first), kWhyNone);
  EXPECT_EQ(Lock(second), kWhyHeld);
  EXPECT_EQ(Close(first), kWhyNone);
  EXPECT_EQ(Lock(second), kWhyNone);
  EXPECT_EQ(Close(second), kWhyNone);
}

// ---- Disks ---------------------------------------------------------------

TEST_F(Contract, DiskOfTellsWhatTheDiskIs) {
  ASSERT_EQ(MakeFolder("a"), kWhyNone);
  ASSERT_EQ(MakeFolder("a\\b"), kWhyNone);
  Put("a\\file", "");
  const DiskFacts facts = FactsOf("");
  EXPECT_EQ(FactsOf("a").id, facts.id);
  EXPECT_EQ(FactsOf("a\\b").id, facts.id);
  EXPECT_EQ(StatAt("a\\file").disk, facts.id);

  const KnownDisk& known = ThisDisk();
  SCOPED_TRACE("a disk of kind \"" + contract::DiskKind() + "\"");
  struct Fact {
    const char* name;
    bool told;
    int known;
  } const told[] = {
      {"links", facts.links, known.links},
      {"unnamed_files", facts.unnamed_files, known.unnamed_files},
      {"flushes_whole", facts.flushes_whole, known.flushes_whole},
      {"flushes_files", facts.flushes_files, known.flushes_files},
      {"flushes_folders", facts.flushes_folders, known.flushes_folders},
      {"ignores_case", facts.ignores_case, known.ignores_case},
      {"exchanges", facts.exchanges, known.exchanges},
  };
  for (const Fact& fact : told) {
    if (fact.known != -1) {
      EXPECT_EQ(fact.told, fact.known == 1) << fact.name;
    }
  }

  // A disk said to ignore letter case does; one that is not may still (a
  // FUSE disk does not say).
  Put("Case", "");
  if (facts.ignores_case) {
    EXPECT_EQ(TypeAt("CASE"), kTypeFile);
  }

  long long free_bytes = -1, block = -1;
  EXPECT_EQ(DiskRoom("a", &free_bytes, &block), kWhyNone);
  EXPECT_GE(free_bytes, 0);
  EXPECT_GT(block, 0);
  // A disk that cannot put everything on disk at once may still take a
  // flush of what it can (its names): either answer, never a failure.
  Why flushed = FlushDisk("a");
  if (facts.flushes_whole) {
    EXPECT_EQ(flushed, kWhyNone);
  } else {
    EXPECT_TRUE(flushed == kWhyNone || flushed == kWhyUnsupported) << flushed;
  }
  EXPECT_EQ(FlushFolder("a"), facts.flushes_folders ? kWhyNone : kWhyUnsupported);
  EXPECT_GT(OpenFilesAllowed(), 16);
}

TEST_F(Contract, UnnamedFileIsUnseenUntilNamed) {
  ASSERT_EQ(MakeFolder("folder"), kWhyNone);
  File file = -1;
  Why why = Open("folder", kOpenUnnamed | kOpenRead | kOpenWrite, &file);
  if (!FactsOf("folder").unnamed_files) {
    EXPECT_EQ(why, kWhyUnsupported);
    GTEST_SKIP() << "no unnamed files on this disk";
  }
  ASSERT_EQ(why, kWhyNone);
  ASSERT_EQ(Write(file, 0, reinterpret_cast<const unsigned char*>("unseen"), 6), kWhyNone);
  EXPECT_TRUE(List("folder").types.empty());
  Put("folder\\taken", "");
  EXPECT_EQ(NameFile(file, "folder\\taken"), kWhyExists);
  EXPECT_EQ(NameFile(file, "folder\\named"), kWhyNone);
  EXPECT_EQ(Close(file), kWhyNone);
  EXPECT_EQ(Content("folder\\named"), "unseen");
  EXPECT_EQ(Content("folder\\taken"), "");
  EXPECT_EQ(List("folder").types.size(), 2u);
}

// ---- The rest of the system ----------------------------------------------

TEST_F(Contract, CommittedMemoryIsWritableZeros) {
  const size_t kSize = 1 << 20, kPart = 64 << 10;
  size_t reserved = 0;
  char* memory = ReserveMemory(kSize, &reserved);
  ASSERT_NE(memory, nullptr);
  ASSERT_GE(reserved, kPart);
  EXPECT_LE(reserved, kSize);
  ASSERT_TRUE(CommitMemory(memory, kPart));
  ASSERT_TRUE(CommitMemory(memory + kPart, kPart));
  EXPECT_EQ(std::string(memory, 2 * kPart), std::string(2 * kPart, '\0'));
  memset(memory, 'z', 2 * kPart);
  EXPECT_EQ(std::string(memory, 2 * kPart), std::string(2 * kPart, 'z'));
}

TEST_F(Contract, HeldInterruptionIsNotedAndTheRunGoesOn) {
  ConsoleBegin();
  HoldInterruptions(true);
  EXPECT_FALSE(InterruptionCame());
  if (!contract::Interrupt()) {
    ConsoleEnd();
    GTEST_SKIP() << "no interruption can be sent from inside the process here";
  }
  EXPECT_TRUE(InterruptionCame());
  EXPECT_TRUE(InterruptionCame());
  ConsoleEnd();
}

}  // namespace
