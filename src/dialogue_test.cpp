#include "dialogue.h"

#include <map>

#include "test_util.h"
#include "wynpatch.h"

namespace {

using Effects = std::vector<std::string>;

const char kTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";
const std::string kOpening = "zelQuorlamPatch v1.1\nS{2}{3}";
const std::string kClosing = "S{5}";

class DialogueTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
    fake::payloads[100] = "fix";
    fake::payloads[101] = zq_test::Archive({{"a.txt", "A"}});
  }

  // Runs the dialogue with `keys`; returns what it showed.
  std::string Run(const std::string& keys) {
    for (char k : keys) fake::keys.push_back(static_cast<unsigned char>(k));
    EXPECT_EQ(zq::RunDialogue(), 0);
    return zq_test::Tagged(fake::screen);
  }

  void LayTarget() { fake::AddFile(kTarget, std::string(zq::kCorrectionOffset + 10, 'm')); }
};

TEST_F(DialogueTest, AnyOtherKeyCancelsAndEveryKeyIsAskedForAfterItsQuestion) {
  LayTarget();
  EXPECT_EQ(Run("nO"), kOpening + "S{1}" + kClosing);
  // Type-ahead is dropped before each question's first key.
  EXPECT_EQ(fake::effects, Effects({"drop", "key", "drop", "key"}));
  EXPECT_EQ(fake::files[kTarget].data, std::string(zq::kCorrectionOffset + 10, 'm'));
}

TEST_F(DialogueTest, YesWithoutTheTargetCancelsAfterTheSearch) {
  EXPECT_EQ(Run("o"), kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}S{1}" + kClosing);
  EXPECT_EQ(fake::effects, Effects({"drop", "key", "lock", "drop", "key", "unlock"}));
}

TEST_F(DialogueTest, ConfirmedRunCorrectsThenWaitsForYesThenExtracts) {
  LayTarget();
  std::string out = Run("onNx\no!");
  EXPECT_EQ(out, kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 3 9260772}{10}{11}{12}{4}" +
                     "S{14 1}{15 a.txt}{17 1 1}" + kClosing);
  std::string target = kTarget;
  EXPECT_EQ(fake::effects,
            Effects({"drop", "key",                                  // apply?
                     "lock",                                         // one run at a time
                     "record",                                       // what the map holds
                     "hold " + target,                               // its backup
                     "copy " + target + " -> " + target + ".bak.copy.zq-part",
                     "place " + target + ".bak.copy.zq-part -> " + target + ".bak", "flush",
                     "update " + target + " @9260772 3", "let go " + target,  // the correction
                     "drop", "key", "key", "key", "key", "key",      // n, N, x, Enter, o
                     "record", "record",                             // the batch's entries, the record's end
                     "new a.txt", "flush", "place a.txt", "flush",   // the extraction
                     "drop", "key", "unlock"}));                     // the closing key
}

TEST_F(DialogueTest, InputEndingAtEitherQuestionNeverExtracts) {
  EXPECT_EQ(Run(""), kOpening + "S{1}" + kClosing);
  SetUp();
  LayTarget();
  std::string out = Run("o");
  EXPECT_EQ(out, kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 3 9260772}{10}{11}{12}{4}S{1}" +
                     kClosing);
  EXPECT_EQ(fake::files.count("a.txt"), 0u);
}

// What the fake disk holds, by path.
std::map<std::string, std::string> Disk() {
  std::map<std::string, std::string> disk;
  for (const auto& [path, node] : fake::files) disk[path] = node.directory ? "<folder>" : node.data;
  return disk;
}

// Another run holding the folder's lock: each program says so in its own
// text once the player said yes, changes nothing (the take-back not even
// its record) and still ends on a key; a catalogue without that text only
// cancels. Where the lock cannot be had for another reason (a disk that
// keeps no locks), the run goes on alone.
TEST_F(DialogueTest, AnotherRunInTheFolderStopsEitherProgramBeforeAnyChange) {
  const struct {
    const char* what;
    bool take_back;
    zq::host::Why lock;
    bool text_left_out;
    std::string shown;  // after the opening; "" when the run goes on
  } cases[] = {
      {"patcher, lock held", false, zq::host::kWhyHeld, false, "{27}S{1}S{5}"},
      {"patcher, lock held, no text 27", false, zq::host::kWhyHeld, true, "S{1}S{5}"},
      {"take-back, lock held", true, zq::host::kWhyHeld, false, "{47}S{32}S{5}"},
      {"take-back, lock held, no text 47", true, zq::host::kWhyHeld, true, "S{32}S{5}"},
      {"patcher, no locks on this disk", false, zq::host::kWhyFailed, false, ""},
      {"take-back, no locks on this disk", true, zq::host::kWhyFailed, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int n = 19; n <= 47; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    if (c.text_left_out) fake::texts.erase(c.take_back ? 47 : 27);
    LayTarget();
    // The take-back is asked to undo a patch that is in place.
    if (c.take_back) Run("oo ");
    const auto before = Disk();
    fake::effects.clear();
    fake::screen.clear();
    fake::run_lock = c.lock;
    for (char k : std::string("oo ")) fake::keys.push_back(static_cast<unsigned char>(k));
    EXPECT_EQ(c.take_back ? zq::RunTakeBackDialogue() : zq::RunDialogue(), 0);
    std::string out = zq_test::Tagged(fake::screen);
    std::string opening = c.take_back ? "zelQuorlamUnpatch v1.1\nS{30}{31}" : kOpening;
    ASSERT_EQ(out.rfind(opening, 0), 0u) << out;
    if (c.shown.empty()) {
      EXPECT_FALSE(Disk() == before) << out;
      EXPECT_EQ(fake::effects[2], "lock");
      EXPECT_EQ(fake::effects.back(), "key");  // nothing taken, nothing let go
      continue;
    }
    EXPECT_EQ(out.substr(opening.size()), c.shown);
    EXPECT_EQ(fake::effects, Effects({"drop", "key", "lock", "drop", "key"}));
    EXPECT_TRUE(Disk() == before);
  }
}

// The yes keys follow message 18: with "J" there, 'J' and 'j' say yes, and
// 'O' and 'o' cancel, though the questions still say o/n.
TEST_F(DialogueTest, TheYesKeysComeFromTheCatalogue) {
  for (const char* keys : {"J", "j"}) {
    SetUp();
    fake::texts[18] = "J";
    EXPECT_EQ(Run(keys), kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}S{1}" + kClosing) << keys;
  }
  for (const char* keys : {"O", "o"}) {
    SetUp();
    fake::texts[18] = "J";
    EXPECT_EQ(Run(keys), kOpening + "S{1}" + kClosing) << keys;
  }
}

}  // namespace
