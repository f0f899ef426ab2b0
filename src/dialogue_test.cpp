#include "dialogue.h"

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
  EXPECT_EQ(fake::effects, Effects({"drop", "key", "drop", "key"}));
}

TEST_F(DialogueTest, ConfirmedRunCorrectsThenWaitsForYesThenExtracts) {
  LayTarget();
  std::string out = Run("onNx\no!");
  EXPECT_EQ(out, kOpening + "S{6 Quorlam\\maps\\sp_dax_3.bsp}{7}{9 3 9260772}{10}{11}{12}{4}" +
                     "S{14 1}{15 a.txt}{17 1 1}" + kClosing);
  std::string target = kTarget;
  EXPECT_EQ(fake::effects,
            Effects({"drop", "key",                                  // apply?
                     "record",                                       // what the map holds
                     "hold " + target,                               // its backup
                     "copy " + target + " -> " + target + ".bak.copy.zq-part",
                     "place " + target + ".bak.copy.zq-part -> " + target + ".bak", "flush",
                     "update " + target + " @9260772 3", "let go " + target,  // the correction
                     "drop", "key", "key", "key", "key", "key",      // n, N, x, Enter, o
                     "record", "record",                             // the batch's entries, the record's end
                     "new a.txt", "flush", "place a.txt", "flush",   // the extraction
                     "drop", "key"}));                               // the closing key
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
