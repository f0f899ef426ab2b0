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
    zq_test::FreshDisk();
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

using zq_test::ConsoleCalls;
using zq_test::FirstChange;

const std::string kLock = "zelQuorlamPatch.zq-lock";

TEST_F(DialogueTest, AnyOtherKeyCancelsAndEveryKeyIsAskedForAfterItsQuestion) {
  LayTarget();
  EXPECT_EQ(Run("nO"), kOpening + "S{1}" + kClosing);
  // Type-ahead is dropped before each question's first key, and nothing
  // else is asked of the disk: not even the lock.
  EXPECT_EQ(fake::calls, Effects({"drop", "key", "drop", "key"}));
  EXPECT_EQ(fake::files[kTarget].data, std::string(zq::kCorrectionOffset + 10, 'm'));
}

TEST_F(DialogueTest, YesWithoutTheTargetCancelsAfterTheSearch) {
  const auto before = zq_test::Names();
  EXPECT_EQ(Run("o"), kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{13}S{1}" + kClosing);
  EXPECT_EQ(ConsoleCalls(), Effects({"drop", "key", "drop", "key"}));
  // The lock is taken right after the yes, before the search; its file
  // goes, still locked, after the closing key, and nothing else changed.
  EXPECT_EQ(zq_test::FindCall("open " + kLock), 2u);
  EXPECT_LT(zq_test::FindCall("lock " + kLock), zq_test::FindCall("stat " + std::string(kTarget)));
  EXPECT_EQ(fake::calls.size() - 3, zq_test::FindLastCall("key"));
  EXPECT_EQ(fake::calls[fake::calls.size() - 2], "remove " + kLock);
  EXPECT_EQ(fake::calls.back(), "close " + kLock);
  EXPECT_EQ(FirstChange(), fake::calls.size() - 2);
  EXPECT_TRUE(zq_test::Names() == before);
}

TEST_F(DialogueTest, ConfirmedRunCorrectsThenWaitsForYesThenExtracts) {
  LayTarget();
  std::string out = Run("onNx\no!");
  EXPECT_EQ(out, kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 3 9260772}{10}{11}{12}{4}" +
                     "S{14 1}{15 a.txt}{17 1 1}" + kClosing);
  const std::string target = kTarget;
  // apply?; n, N, x, Enter, o; the closing key.
  EXPECT_EQ(ConsoleCalls(), Effects({"drop", "key", "drop", "key", "key", "key", "key", "key", "drop", "key"}));
  // One run at a time: the lock is taken before anything changes.
  size_t locked = zq_test::FindCall("lock " + kLock);
  EXPECT_LT(locked, FirstChange());
  // The map's backup is whole and on disk before the correction touches
  // the map, and the correction is on disk before the second question.
  size_t backup = zq_test::FindCall("rename! " + target + ".bak.copy.zq-part -> " + target + ".bak");
  size_t correction = zq_test::FindCall("write " + target + " @9260772 3");
  size_t second_question = zq_test::FindCall("drop", correction);
  EXPECT_LT(locked, backup);
  EXPECT_LT(zq_test::FindCall("flush-disk", backup), correction);
  EXPECT_LT(zq_test::FindCall("sync " + target, correction), second_question);
  // The extraction only after the yes, and the lock let go after the
  // closing key, its file removed while still held.
  size_t yes = zq_test::FindLastCall("key");
  EXPECT_LT(zq_test::FindCall("key", second_question + 5), zq_test::FindCall("name-file a.txt"));
  EXPECT_LT(zq_test::FindCall("name-file a.txt"), zq_test::FindCall("drop", second_question + 1));
  EXPECT_EQ(fake::calls.size() - 3, yes);
  EXPECT_EQ(fake::calls[fake::calls.size() - 2], "remove " + kLock);
  EXPECT_EQ(fake::calls.back(), "close " + kLock);
  std::string corrected = std::string(zq::kCorrectionOffset + 10, 'm');
  corrected.replace(zq::kCorrectionOffset, 3, "fix");
  EXPECT_EQ(fake::files[kTarget].data, corrected);
  EXPECT_EQ(fake::files[target + ".bak"].data, std::string(zq::kCorrectionOffset + 10, 'm'));
  EXPECT_EQ(fake::files["a.txt"].data, "A");
  EXPECT_EQ(fake::files.count(kLock), 0u);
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

// Another run holding the folder's lock: each program says so in its own
// text once the player said yes, changes nothing (the take-back not even
// its record), leaves the other run's lock file alone and still ends on a
// key; a catalogue without that text only cancels. Where the lock cannot
// be had for another reason (a disk that keeps no locks), the run goes on
// alone.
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
      {"patcher, no locks on this disk", false, zq::host::kWhyUnsupported, false, ""},
      {"take-back, no locks on this disk", true, zq::host::kWhyUnsupported, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (int n = 19; n <= 47; ++n) fake::texts[n] = "{" + std::to_string(n) + "}";
    if (c.text_left_out) fake::texts.erase(c.take_back ? 47 : 27);
    LayTarget();
    // The take-back is asked to undo a patch that is in place.
    if (c.take_back) {
      Run("oo ");
      zq_test::NewRun();
    }
    // The other run's lock file, locked by it.
    if (c.lock == zq::host::kWhyHeld) fake::AddFile(kLock, "");
    const auto before = zq_test::Names();
    fake::calls.clear();
    fake::screen.clear();
    fake::FailCalls("lock", "", c.lock);  // the lock call names no path
    for (char k : std::string("oo ")) fake::keys.push_back(static_cast<unsigned char>(k));
    EXPECT_EQ(c.take_back ? zq::RunTakeBackDialogue() : zq::RunDialogue(), 0);
    std::string out = zq_test::Tagged(fake::screen);
    std::string opening = c.take_back ? "zelQuorlamUnpatch v1.1\nS{30}{31}" : kOpening;
    ASSERT_EQ(out.rfind(opening, 0), 0u) << out;
    // The lock is asked for right after the yes.
    EXPECT_EQ(zq_test::FindCall("lock " + kLock), 4u);
    if (c.lock == zq::host::kWhyHeld) {
      // Nothing taken, nothing let go: the other run's lock stays.
      EXPECT_FALSE(fake::Called("remove " + kLock));
    } else {
      // The file this run made for a lock the disk cannot keep goes with it.
      EXPECT_TRUE(fake::Called("remove " + kLock));
      EXPECT_EQ(fake::files.count(kLock), 0u);
    }
    if (c.shown.empty()) {
      EXPECT_FALSE(zq_test::Names() == before) << out;
      continue;
    }
    EXPECT_EQ(out.substr(opening.size()), c.shown);
    EXPECT_EQ(ConsoleCalls(), Effects({"drop", "key", "drop", "key"}));
    EXPECT_EQ(FirstChange(), fake::calls.size());
    EXPECT_TRUE(zq_test::Names() == before);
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
