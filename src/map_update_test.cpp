#include "map_update.h"

#include "digest.h"
#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;

const char kMap[] = "maps\\m.bsp";
const char kBackup[] = "maps\\m.bsp.bak";
const unsigned char kBlock[] = {'X', 'Y', 'Z', 'W'};
const long long kOffset = 5;

class MapUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::AddFile(kMap, original_);
    fake::AddFile(kBackup, "older backup");
  }

  zq::Update Run(const zq::Expected* expected = nullptr) {
    return zq::UpdateMap(kMap, kBackup, kOffset, kBlock, sizeof kBlock, expected);
  }

  // Names the program writes beside a file that are still there.
  static std::vector<std::string> Leftovers() {
    std::vector<std::string> left;
    for (const auto& [name, node] : fake::files)
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".zq-part") == 0) left.push_back(name);
    return left;
  }

  const std::string original_ = "0123456789abcdef";
  const std::string corrected_ = "01234XYZW9abcdef";
};

// Each check that refuses comes before anything is written: the map and its
// older backup stay exactly as they were, and the map is let go.
TEST_F(MapUpdateTest, EveryRefusalComesBeforeAnyChange) {
  std::string corrected = original_;
  corrected.replace(kOffset, sizeof kBlock, "XYZW");
  zq::Expected other = {static_cast<long long>(original_.size()), {}, {}};
  struct Case {
    const char* what;
    void (*lay)();
    const zq::Expected* expected;
    zq::Update outcome;
  };
  static std::string map_content;
  map_content = original_;
  const Case cases[] = {
      {"missing", [] { fake::files.erase(kMap); }, nullptr, zq::kUpdateNoFile},
      {"a folder", [] { fake::files[kMap] = fake::Node(); fake::files[kMap].directory = true; }, nullptr, zq::kUpdateNoFile},
      {"read-only", [] { fake::files[kMap].read_only = true; }, nullptr, zq::kUpdateReadOnly},
      {"held by the game", [] { fake::unreadable[kMap] = zq::host::kWhyHeld; }, nullptr, zq::kUpdateInUse},
      {"cannot tell", [] { fake::unreadable[kMap] = zq::host::kWhyFailed; }, nullptr, zq::kUpdateNoFile},
      {"too short", [] { fake::files[kMap].data.resize(kOffset + 3); }, nullptr, zq::kUpdateTooShort},
      {"block there", [] { fake::files[kMap].data.replace(kOffset, 4, "XYZW"); }, nullptr, zq::kUpdateAlreadyDone},
      {"another version", [] {}, &other, zq::kUpdateOtherVersion},
      {"unreadable at the window", [] { fake::failing_step = 1; }, nullptr, zq::kUpdateNoBackup},
  };
  for (const Case& c : cases) {
    SetUp();
    c.lay();
    std::string before = fake::files.count(kMap) ? fake::files[kMap].data : "";
    EXPECT_EQ(Run(c.expected), c.outcome) << c.what;
    EXPECT_EQ(fake::files.count(kMap) ? fake::files[kMap].data : "", before) << c.what;
    EXPECT_EQ(fake::files[kBackup].data, "older backup") << c.what;
    for (const std::string& effect : fake::effects)
      EXPECT_TRUE(effect.rfind("hold", 0) == 0 || effect.rfind("let go", 0) == 0) << c.what << ": " << effect;
    bool held = !fake::effects.empty();
    EXPECT_EQ(fake::effects, held ? Effects({std::string("hold ") + kMap, std::string("let go ") + kMap}) : Effects())
        << c.what;
  }
}

// With the map the build recorded, only that map or that map corrected
// passes; the whole map is read to tell, once.
TEST_F(MapUpdateTest, TheRecordedMapIsToldByItsDigest) {
  zq::Expected expected;
  expected.size = static_cast<long long>(original_.size());
  zq::DigestBegin();
  zq::DigestAdd(original_.data(), original_.size());
  zq::DigestEnd(expected.original);
  std::string corrected = original_;
  corrected.replace(kOffset, sizeof kBlock, "XYZW");
  zq::DigestBegin();
  zq::DigestAdd(corrected.data(), corrected.size());
  zq::DigestEnd(expected.corrected);
  EXPECT_EQ(Run(&expected), zq::kUpdated);
  EXPECT_EQ(fake::files[kMap].data, corrected);
  EXPECT_EQ(Run(&expected), zq::kUpdateAlreadyDone);
  fake::files[kMap].data[0] = 'x';
  EXPECT_EQ(Run(&expected), zq::kUpdateOtherVersion);
}

// Whichever step fails, the map is either as it was, or corrected with its
// backup holding what it was, and it is told as corrected only when it is; the older backup goes only for a whole copy of
// the map, and nothing of the program's own stays beside them.
TEST_F(MapUpdateTest, AFailureAtAnyStepLosesNothing) {
  for (bool shared : {false, true}) {
    int step = 0;
    for (;; ++step) {
      SetUp();
      fake::files[kMap].links = shared ? 2 : 1;
      fake::failing_step = step;
      zq::Update outcome = Run();
      bool failed = fake::steps > step;
      std::string what = std::string(shared ? "shared, " : "") + "step " + std::to_string(step);
      if (outcome == zq::kUpdated) {
        EXPECT_EQ(fake::files[kMap].data, corrected_) << what;
        EXPECT_EQ(fake::files[kBackup].data, original_) << what;
      } else {
        // Refused or failed: as it was, or, where the disk could not confirm
        // the corrected map's name, corrected with its backup beside it.
        EXPECT_NE(outcome, zq::kUpdateAlreadyDone) << what;
        const std::string& map = fake::files[kMap].data;
        EXPECT_TRUE(map == original_ || (map == corrected_ && fake::files[kBackup].data == original_)) << what;
        EXPECT_TRUE(fake::files[kBackup].data == "older backup" || fake::files[kBackup].data == original_) << what;
      }
      EXPECT_TRUE(Leftovers().empty()) << what;
      // A failure is never reported as the correction made.
      if (failed) {
        EXPECT_NE(outcome, zq::kUpdated) << what;
      }
      // The content shared with another name is never written where it lies.
      if (shared) {
        for (const std::string& effect : fake::effects) EXPECT_NE(effect.rfind("update", 0), 0u) << what;
      }
      if (!failed) {
        EXPECT_EQ(outcome, zq::kUpdated) << what;
        break;
      }
    }
    EXPECT_GE(step, 6) << "every step was tried";
  }
}

// A write that fails and cannot be undone where it lies puts the whole map
// back from its backup; whichever step of that fails too, the backup holds
// the map as it was and nothing of the program's own stays.
TEST_F(MapUpdateTest, AWriteThatCannotBeUndoneInPlaceIsPutBackWhole) {
  for (int step = 0;; ++step) {
    SetUp();
    fake::failing_writes.insert(kMap);
    fake::failing_step = step;
    std::string what = "step " + std::to_string(step);
    EXPECT_NE(Run(), zq::kUpdated) << what;
    if (fake::steps <= step) {
      // Nothing else failed: put back whole.
      EXPECT_EQ(fake::files[kMap].data, original_) << what;
      break;
    }
    EXPECT_TRUE(fake::files[kBackup].data == original_ || fake::files[kMap].data == original_) << what;
    EXPECT_TRUE(Leftovers().empty()) << what;
  }
}

// A map whose content has other names is corrected as a copy that takes its
// name, once let go: an open file keeps its name from being replaced.
TEST_F(MapUpdateTest, AMapSharingItsContentIsCorrectedAsACopy) {
  fake::files[kMap].link = true;
  EXPECT_EQ(Run(), zq::kUpdated);
  const std::string map = kMap, part = map + ".zq-part", saving = std::string(kBackup) + ".copy.zq-part";
  EXPECT_EQ(fake::effects, Effects({"hold " + map, "copy " + map + " -> " + saving,
                                    "place " + saving + " -> " + kBackup, "flush", "copy " + map + " -> " + part + " @5 4",
                                    "let go " + map, "place " + part + " -> " + map, "flush"}));
  EXPECT_EQ(fake::files[kMap].data, corrected_);
  EXPECT_EQ(fake::files[kBackup].data, original_);
}

// What a stopped run left beside the map is settled before the backup is
// made; where it cannot be, nothing changes.
TEST_F(MapUpdateTest, LeftoversThatCannotBeSettledKeepTheMapAsItIs) {
  fake::AddDirectory(std::string(kMap) + ".zq-part");  // something of the player's under our name
  EXPECT_EQ(Run(), zq::kUpdateNoBackup);
  EXPECT_EQ(fake::files[kMap].data, original_);
  EXPECT_EQ(fake::files[kBackup].data, "older backup");
}

}  // namespace
