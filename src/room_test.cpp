#include "room.h"

#include <stdio.h>

#include <functional>

#include "dialogue.h"
#include "quorpatch.h"
#include "test_util.h"
#include "wynpatch.h"

namespace {

using zq_test::Apart;

using zq_test::Archive;

// The calls that change what stands on the disk.
bool Changes(const std::string& call) {
  for (const char* op : {"write ", "truncate ", "rename ", "rename! ", "link ", "remove ", "mkdir ", "rmdir ",
                         "name-file ", "writable ", "copy-attributes "})
    if (call.rfind(op, 0) == 0) return true;
  return false;
}

const char kTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"Quorlam\\old.txt", std::string(7000, 'n')},
    {"Quorlam\\added.txt", std::string(3000, 'a')},
    {"Quorlam\\textures\\wall.tga", std::string(12000, 'W')},
    {"Quorlam\\textures\\new\\floor.tga", std::string(100, 'F')}};
const long long kMega = 1 << 20;

class RoomTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
    fake::texts[28] = "{28 %1 %1}";
    fake::texts[29] = "{29 %s}";
    fake::payloads[100] = "fix";
  }

  // A game whose map, one file the patch replaces and one it adds lie in
  // the game folder, and whose textures folder lies on disk 1.
  void Lay() {
    fake::AddFile(kTarget, std::string(zq::kCorrectionOffset + 10, 'm'));
    fake::AddFile("Quorlam\\old.txt", std::string(5000, 'o'));
    fake::AddDirectory("Quorlam\\textures");
    fake::AddFile("Quorlam\\textures\\wall.tga", std::string(9000, 'w'));
    fake::disks.resize(2);
    fake::mounts["Quorlam\\textures"] = 1;
    fake::payloads[101] = Archive(kFiles);
  }

  void FilesAlreadyNewTakeNoRoomCarried(bool packed);

  // Runs the whole dialogue, both questions answered yes.
  static std::string Run() {
    fake::keys = {'o', 'o', 'x'};
    fake::screen.clear();
    EXPECT_EQ(zq::RunDialogue(), 0);
    return zq_test::Tagged(fake::screen);
  }

  // What a complete run takes on each disk at its peak, as the fake disk
  // counts it (in whole blocks, given back as files shrink or go); the disk
  // here stays as it was.
  static std::vector<long long> Used() {
    std::vector<long long> used;
    Apart([&](int*) {
      std::vector<fake::DiskSpace> disks = fake::disks;
      std::vector<long long> least;
      for (const fake::DiskSpace& d : disks) least.push_back(d.free_bytes);
      auto note = [&] {
        for (size_t d = 0; d < least.size(); ++d) least[d] = std::min(least[d], fake::disks[d].free_bytes);
      };
      fake::before_call = [&](size_t, const std::string&) { note(); };
      std::string shown = Run();
      note();
      fake::before_call = nullptr;
      EXPECT_NE(shown.find("{17 4 4}"), std::string::npos) << shown;
      for (size_t d = 0; d < disks.size(); ++d) used.push_back(disks[d].free_bytes - least[d]);
    });
    return used;
  }
};

// Whether the two file systems hold the same names with the same contents.
bool Same(const std::map<std::string, fake::Node>& a, const std::map<std::string, fake::Node>& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), k = b.begin(); i != a.end(); ++i, ++k)
    if (i->first != k->first || i->second.type != k->second.type || i->second.data != k->second.data) return false;
  return true;
}

const std::string kRefusedOpening = "zelQuorlamPatch v1.1\nS{2}{3}S{6 Quorlam\\maps\\sp_dax_3.bsp}";

// Each disk asks for what the run takes there, no more: with exactly that
// free the run completes, with one byte less on either disk it changes
// nothing and says how much is needed and free, in megabytes. Whether the
// disk keeps second links and the size of its blocks change the count.
TEST_F(RoomTest, EachDiskNeedsWhatTheRunTakesThere) {
  struct Case {
    const char* what;
    bool links;
    long long block;
    bool map_shared;
  };
  const Case cases[] = {
      {"old contents kept as links", true, 4096, false},
      {"old contents kept as copies", false, 4096, false},
      {"large blocks", false, 65536, false},
      {"a map shared with another installation", true, 4096, true},
  };
  for (const Case& c : cases) {
    for (int short_disk = 0; short_disk <= 2; ++short_disk) {
      SetUp();
      Lay();
      for (fake::DiskSpace& d : fake::disks) {
        d.facts.links = c.links;
        d.block = c.block;
      }
      if (c.map_shared) fake::AddHardLink(kTarget, "Quorlam\\maps\\other_installation.bsp");
      std::vector<long long> used = Used();
      ASSERT_EQ(used.size(), 2u) << c.what;
      ASSERT_GT(used[0], zq::kCorrectionOffset) << c.what << ": the map's backup is a whole copy";
      ASSERT_GT(used[1], 0) << c.what;
      std::map<std::string, fake::Node> before = fake::files;
      for (size_t d = 0; d < 2; ++d) fake::disks[d].free_bytes = used[d] - (short_disk == static_cast<int>(d));
      Apart([&](int*) {
        std::string out = Run();
        if (short_disk == 2) {
          EXPECT_NE(out.find("{17 4 4}"), std::string::npos) << c.what << ": room for all\n" << out;
          return;
        }
        long long needed = used[static_cast<size_t>(short_disk)];
        long long free_bytes = needed - 1;
        std::string figures = "{28 " + std::to_string((needed + kMega - 1) / kMega) + " " +
                              std::to_string(free_bytes / kMega) + "}";
        EXPECT_EQ(out, kRefusedOpening + figures + "S{1}S{5}") << c.what << ", disk " << short_disk;
        EXPECT_TRUE(Same(fake::files, before)) << c.what << ", disk " << short_disk << ": something changed";
      });
    }
  }
}

TEST_F(RoomTest, TooLittleRoomChangesNothing) {
  Lay();
  fake::disks[0].free_bytes = 5 * kMega + 123;
  std::map<std::string, fake::Node> before = fake::files;
  Apart([&](int*) {
    // The map's backup alone is 9260782 bytes, 9 megabytes with the rest.
    EXPECT_EQ(Run(), kRefusedOpening + "{28 9 5}S{1}S{5}");
    EXPECT_TRUE(Same(fake::files, before));
    // Nothing changed but the folder's lock, taken and let go.
    for (const std::string& call : fake::calls) {
      if (Changes(call)) {
        EXPECT_NE(call.find(".zq-lock"), std::string::npos) << "changed: " << call;
      }
    }
  });
  // An older catalogue says the map's backup cannot be made.
  fake::texts.erase(28);
  fake::texts[23] = "{23}";
  fake::disks[0].free_bytes = 5 * kMega;
  Apart([&](int*) {
    EXPECT_EQ(Run(), kRefusedOpening + "{23}S{1}S{5}");
    EXPECT_TRUE(Same(fake::files, before));
  });
}

// The room is asked of each disk once, however many files lie there.
TEST_F(RoomTest, EachDiskIsAskedOnce) {
  Lay();
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 50; ++i) {
    entries.push_back({"Quorlam\\f" + std::to_string(i) + ".txt", "x"});
    entries.push_back({"Quorlam\\textures\\t" + std::to_string(i) + ".tga", "y"});
  }
  fake::payloads[101] = Archive(entries);
  Apart([](int*) {
    EXPECT_NE(Run().find("{17 100 100}"), std::string::npos);
    EXPECT_EQ(fake::room_queries, 2);
  });
}

// A run again over files that already hold their new content takes no room
// for them: a disk with only the record's room left still lets it finish.
TEST_F(RoomTest, FilesAlreadyNewTakeNoRoom) {
  for (bool packed : {false, true}) {
    SetUp();
    FilesAlreadyNewTakeNoRoomCarried(packed);
  }
}

// (The same files carried compressed are told already new by their digest.)
void RoomTest::FilesAlreadyNewTakeNoRoomCarried(bool packed) {
  Lay();
  if (packed) fake::payloads[101] = zq_test::PackedSet(kFiles);
  for (fake::DiskSpace& d : fake::disks) d.facts.links = false;
  // What the run left stays, on disk for good, on the disks as laid.
  std::map<std::string, fake::Node> left;
  Apart([&](int*) {
    EXPECT_NE(Run().find("{17 4 4}"), std::string::npos);
    left = fake::files;
  });
  fake::files = left;
  fake::Settle();
  fake::disks[0].free_bytes = 4096;
  fake::disks[1].free_bytes = 0;
  std::map<std::string, fake::Node> before = fake::files;
  Apart([&](int*) {
    std::string out = Run();
    EXPECT_NE(out.find("{7}"), std::string::npos) << out;
    EXPECT_NE(out.find("{17 4 4}"), std::string::npos) << out;
    EXPECT_TRUE(Same(fake::files, before));
  });
  // One file changed since (the same size, other bytes) needs its room.
  fake::files["Quorlam\\textures\\wall.tga"].data[5] = 'x';
  fake::Settle();
  Apart([&](int*) { EXPECT_EQ(Run(), kRefusedOpening + "{28 1 0}S{1}S{5}") << packed; });
}

// The disk fills up after the room was counted (another program writing):
// each file that no longer fits says the disk is full, the others are
// written, and a catalogue without that text says the file was not written.
TEST_F(RoomTest, ADiskThatFillsMidRunGivesEachFileItsReason) {
  for (bool own_text : {true, false}) {
    SetUp();
    if (!own_text) fake::texts.erase(29);
    const std::string full = own_text ? "{29 " : "{16 ";
    Lay();
    Apart([&](int*) {
      ASSERT_TRUE(zq::apply_wynpatch());
      // Room for the first file's new content, 7000 bytes in blocks of 4
      // KiB; the record's entries fit in its last block.
      fake::disks[0].free_bytes = 8192;
      fake::disks[1].free_bytes = 0;
      fake::screen.clear();
      zq::apply_quorpatch();
      EXPECT_EQ(zq_test::Tagged(fake::screen), "S{14 4}{15 Quorlam\\old.txt}" + full + "Quorlam\\added.txt}" + full +
                                                   "Quorlam\\textures\\wall.tga}" + full +
                                                   "Quorlam\\textures\\new\\floor.tga}{17 1 4}")
          << own_text;
      EXPECT_EQ(fake::files["Quorlam\\textures\\wall.tga"].data, std::string(9000, 'w'));
    });
    // Not even the record has room for its entries: no file of the batch
    // is written.
    Apart([&](int*) {
      ASSERT_TRUE(zq::apply_wynpatch());
      fake::disks[0].free_bytes = 0;
      fake::disks[0].block = 16;
      fake::screen.clear();
      size_t mark = fake::Mark();
      zq::apply_quorpatch();
      for (const std::string& call : fake::CallsSince(mark)) {
        if (Changes(call)) {
          EXPECT_EQ(call.find("Quorlam\\"), std::string::npos) << call;
        }
      }
      EXPECT_EQ(zq_test::Tagged(fake::screen), "S{14 4}" + full + "Quorlam\\old.txt}" + full +
                                                   "Quorlam\\added.txt}" + full + "Quorlam\\textures\\wall.tga}" +
                                                   full + "Quorlam\\textures\\new\\floor.tga}{17 0 4}")
          << own_text;
    });
  }
}

}  // namespace
