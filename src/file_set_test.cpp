#include "file_set.h"

#include <string.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "dialogue.h"
#include "frames.h"
#include "quorpatch.h"
#include "test_util.h"
#include "wynpatch.h"

namespace {

// The same files packed plain and compressed by the build (a large one in
// a frame of its own, small ones in three frames, tiny ones with the last).
std::string Fixture(const char* name) {
  std::ifstream in(std::string(ZQ_PACKING_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const std::string& Plain() {
  static const std::string plain = Fixture("packing.bin");
  return plain;
}
const std::string& Packed() {
  static const std::string packed = Fixture("packing.packed");
  return packed;
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Listed {
  std::string name;
  std::string data;
};

// The plain archive's entries.
std::vector<Listed> PlainEntries() {
  std::vector<Listed> out;
  zq::FileSet set;
  EXPECT_EQ(zq::OpenFileSet(Bytes(Plain()), static_cast<int>(Plain().size()), &set), zq::kSetReadable);
  int cursor = zq::FirstEntry(set);
  static zq::SetEntry e;
  while (zq::NextEntry(set, &cursor, &e))
    out.push_back({e.entry.name, std::string(reinterpret_cast<const char*>(e.entry.data), e.entry.size)});
  return out;
}

// The content the decoder hands out for an entry, and how many pieces.
std::string Decoded(const zq::SetEntry& e, int* pieces) {
  std::string out;
  *pieces = 0;
  if (!zq::BeginContent(e.frame, e.offset, e.entry.size)) return "<cannot begin>";
  const unsigned char* piece = nullptr;
  for (int n; (n = zq::NextPiece(&piece)) > 0; ++*pieces) out.append(reinterpret_cast<const char*>(piece), n);
  return out;
}

// The fault of a set, whether its layout or its frames.
zq::SetFault FaultOf(const std::string& bytes) {
  zq::FileSet set;
  zq::SetFault fault = zq::OpenFileSet(Bytes(bytes), static_cast<int>(bytes.size()), &set);
  return fault != zq::kSetReadable ? fault : zq::CheckFrames(set);
}

// Where frame `index` of the compressed fixture starts.
size_t FrameStart(int index) {
  zq::FileSet set;
  zq::OpenFileSet(Bytes(Packed()), static_cast<int>(Packed().size()), &set);
  return static_cast<size_t>(zq::FrameAt(set, index).bytes - Bytes(Packed()));
}

TEST(FileSet, ListsAndDecodesWhatThePlainArchiveHolds) {
  std::vector<Listed> plain = PlainEntries();
  ASSERT_EQ(plain.size(), 46u);
  zq::FileSet set;
  ASSERT_EQ(zq::OpenFileSet(Bytes(Packed()), static_cast<int>(Packed().size()), &set), zq::kSetReadable);
  ASSERT_TRUE(set.packed);
  EXPECT_EQ(set.count, 46);
  EXPECT_EQ(zq::CheckFrames(set), zq::kSetReadable);
  // The large file alone, the small ones in three frames of at most 2 MiB.
  ASSERT_EQ(set.frames, 4);
  EXPECT_EQ(zq::FrameAt(set, 0).decoded, 9437185);
  for (int i = 1; i < set.frames; ++i) EXPECT_LE(zq::FrameAt(set, i).decoded, zq::kGroupBytes / 2);
  zq::UseFileSet(set);
  int cursor = zq::FirstEntry(set);
  static zq::SetEntry e;
  for (const Listed& want : plain) {
    ASSERT_TRUE(zq::NextEntry(set, &cursor, &e));
    EXPECT_EQ(e.entry.name, want.name);
    EXPECT_EQ(e.entry.data, nullptr);
    unsigned char digest[zq::kDigestSize];
    zq::DigestOf(want.data.data(), want.data.size(), digest);
    EXPECT_EQ(memcmp(e.digest, digest, sizeof digest), 0) << want.name;
    int pieces = 0;
    EXPECT_TRUE(Decoded(e, &pieces) == want.data) << want.name;
    // A large file comes a piece at a time; a small one in one piece.
    size_t whole_pieces = (want.data.size() + zq::kPieceBytes - 1) / zq::kPieceBytes;
    EXPECT_EQ(pieces, want.data.size() > static_cast<size_t>(zq::kGroupBytes) ? static_cast<int>(whole_pieces) : 1)
        << want.name;
  }
  EXPECT_FALSE(zq::NextEntry(set, &cursor, &e));
}

TEST(FileSet, RefusesASetThatDoesNotHoldTogether) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    zq::SetFault fault;
  };
  auto put = [](std::string& s, size_t at, int value) { zq::PutInt32(value, reinterpret_cast<unsigned char*>(&s[at])); };
  const int first_listed = zq::kPackedHead + 8 * zq::GetInt32(Bytes(Packed()) + 12);
  const size_t name_length = strlen("quorlam\\large\\big.dat");
  const Case cases[] = {
      {"another version", [&](std::string& s) { put(s, 4, 2); }, zq::kSetNewer},
      {"cut short", [](std::string& s) { s.pop_back(); }, zq::kSetDamaged},
      {"a byte more", [](std::string& s) { s += 'x'; }, zq::kSetDamaged},
      {"a frame said shorter", [&](std::string& s) { put(s, zq::kPackedHead, 100); }, zq::kSetDamaged},
      {"more entries than listed", [&](std::string& s) { put(s, 8, 47); }, zq::kSetDamaged},
      {"an entry past its frame's end",
       [&](std::string& s) { put(s, first_listed + name_length + 1 + 4 + zq::kDigestSize + 4, 1); }, zq::kSetDamaged},
      {"an entry in no frame",
       [&](std::string& s) { put(s, first_listed + name_length + 1 + 4 + zq::kDigestSize, 99); }, zq::kSetDamaged},
      {"a frame's first byte", [](std::string& s) { s[FrameStart(1)] ^= 1; }, zq::kSetDamaged},
      {"a frame that decodes to more than said",
       [&](std::string& s) { put(s, zq::kPackedHead + 8 + 4, zq::GetInt32(Bytes(s) + zq::kPackedHead + 12) + 1); },
       zq::kSetDamaged},
      // The large frame's header names its window (2^23 bytes, less than the
  // file, so the window is written out): one step
      // more is a window the decoder is not given.
      {"a window over 8 MiB", [](std::string& s) { s[FrameStart(0) + 5] = static_cast<char>(s[FrameStart(0) + 5] + 8); },
       zq::kSetTooLarge},
  };
  EXPECT_EQ(FaultOf(Packed()), zq::kSetReadable);
  for (const Case& c : cases) {
    std::string bytes = Packed();
    c.damage(bytes);
    EXPECT_EQ(FaultOf(bytes), c.fault) << c.what;
  }
}

TEST(FileSet, AFrameDamagedAfterItsCheckGivesNoWholeContent) {
  for (int frame : {0, 1}) {
    std::string bytes = Packed();
    bytes[FrameStart(frame) + 1000] ^= 0x40;
    zq::FileSet set;
    ASSERT_EQ(zq::OpenFileSet(Bytes(bytes), static_cast<int>(bytes.size()), &set), zq::kSetReadable);
    zq::UseFileSet(set);
    int cursor = zq::FirstEntry(set);
    static zq::SetEntry e;
    do ASSERT_TRUE(zq::NextEntry(set, &cursor, &e));
    while (e.frame != frame);
    int pieces = 0;
    std::string got = Decoded(e, &pieces);
    EXPECT_TRUE(got == "<cannot begin>" || got.size() < static_cast<size_t>(e.entry.size)) << frame;
  }
}

class PackedRun : public testing::Test {
 protected:
  void SetUp() override {
    zq_test::FreshDisk();
    zq_test::UseTaggedCatalogue();
  }
  std::string Run(const std::string& set) {
    fake::payloads[101] = set;
    fake::screen.clear();
    zq::apply_quorpatch();
    return zq_test::Tagged(fake::screen);
  }
  // The files on the disk by name, but the record (named for the patch).
  static std::map<std::string, std::string> Tree() {
    std::map<std::string, std::string> tree = zq_test::FileContents();
    for (auto it = tree.begin(); it != tree.end();)
      it = it->first.find(".zq-record") != std::string::npos ? tree.erase(it) : std::next(it);
    return tree;
  }
};

TEST_F(PackedRun, InstallsWhatThePlainArchiveInstallsAndARunAgainDecodesNothing) {
  fake::AddFile("quorlam\\small\\file3.dat", "the player's own");
  auto before = fake::Save();
  std::string plain_out = Run(Plain());
  auto plain_tree = Tree();
  fake::Restore(before);
  zq::disk::BeginRun();
  int decoded = zq::FramesDecoded();
  std::string packed_out = Run(Packed());
  EXPECT_EQ(packed_out, plain_out);
  EXPECT_NE(packed_out.find("{17 46 46}"), std::string::npos) << packed_out;
  EXPECT_TRUE(Tree() == plain_tree);
  EXPECT_EQ(fake::files["quorlam\\small\\file3.dat.bak"].data, "the player's own");
  // Each frame once.
  EXPECT_EQ(zq::FramesDecoded() - decoded, 4);
  zq::disk::BeginRun();
  decoded = zq::FramesDecoded();
  EXPECT_NE(Run(Packed()).find("{17 46 46}"), std::string::npos);
  EXPECT_EQ(zq::FramesDecoded(), decoded);
  EXPECT_TRUE(Tree() == plain_tree);
}

// A byte of the large file's frame changed since the program's check, or a
// byte more after its end (its size in the set grown to match): the large
// file stays as it was and is told not written; the others are written.
TEST_F(PackedRun, AFrameThatNoLongerDecodesLeavesItsFilesAsTheyWere) {
  std::string changed = Packed(), longer = Packed();
  changed[FrameStart(0) + 5000] ^= 0x40;
  longer.insert(FrameStart(1), 1, '\0');
  zq::PutInt32(zq::GetInt32(Bytes(longer) + zq::kPackedHead) + 1,
               reinterpret_cast<unsigned char*>(&longer[zq::kPackedHead]));
  for (const std::string* bytes : {&changed, &longer}) {
    zq_test::FreshDisk();
    zq_test::UseTaggedCatalogue();
    fake::AddFile("quorlam\\large\\big.dat", "the old large file");
    std::string out = Run(*bytes);
    EXPECT_NE(out.find("{16 quorlam\\large\\big.dat}"), std::string::npos) << out;
    EXPECT_NE(out.find("{17 45 46}"), std::string::npos) << out;
    EXPECT_TRUE(fake::files["quorlam\\large\\big.dat"].data == "the old large file");
    EXPECT_EQ(fake::files.count("quorlam\\large\\big.dat.bak"), 0u);
    for (const auto& f : fake::files) EXPECT_EQ(f.first.find(".zq-part"), std::string::npos) << f.first;
  }
}

// The program refuses a set it cannot read before anything changes: with
// text 25 for a damaged one, text 48 for a newer layout or a window it is
// not given.
TEST_F(PackedRun, TheProgramRefusesASetItCannotReadBeforeAnyChange) {
  struct Case {
    size_t at;
    int add;
    const char* said;
  };
  const Case cases[] = {{4, 1, "{48}"}, {FrameStart(0) + 5, 8, "{48}"}, {FrameStart(2), 1, "{25}"}};
  for (const Case& c : cases) {
    zq_test::FreshDisk();
    zq_test::UseTaggedCatalogue();
    fake::texts[25] = "{25}";
    fake::texts[48] = "{48}";
    const char target[] = "Quorlam\\maps\\sp_dax_3.bsp";
    fake::AddFile(target, std::string(zq::kCorrectionOffset + 200, 'm'));
    fake::payloads[100] = "fix";
    std::string bytes = Packed();
    bytes[c.at] = static_cast<char>(bytes[c.at] + c.add);
    fake::payloads[101] = bytes;
    fake::keys = {'o', 'o', ' '};
    EXPECT_EQ(zq::RunDialogue(), 0);
    std::string out = zq_test::Tagged(fake::screen);
    EXPECT_NE(out.find(c.said), std::string::npos) << c.at << ": " << out;
    EXPECT_EQ(out.find("{14"), std::string::npos) << out;
    EXPECT_EQ(fake::files[target].data, std::string(zq::kCorrectionOffset + 200, 'm'));
    EXPECT_EQ(fake::files.count(std::string(target) + ".bak"), 0u);
  }
}

}  // namespace
