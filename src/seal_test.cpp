#include "seal.h"

#include <string.h>

#include <functional>

#include "catalogue.h"
#include "dialogue.h"
#include "platform/platform.h"
#include "resources.h"
#include "test_util.h"
#include "wynpatch.h"

namespace {

const char kTarget[] = "Quorlam\\maps\\sp_dax_3.bsp";

using zq_test::Names;

std::string Number(unsigned n) { return zq_test::Int32(static_cast<int>(n)); }

std::string Digest(const std::string& bytes) {
  unsigned char out[zq::kDigestSize];
  zq::DigestBegin();
  zq::DigestAdd(bytes.data(), bytes.size());
  zq::DigestEnd(out);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The content digest is that of the stream seal.cpp describes, byte for
// byte: the build's tool and both programs depend on it alone.
TEST(ContentDigest, IsTheDigestOfTheDescribedStream) {
  fake::Reset();
  fake::payloads[100] = "fix";
  fake::payloads[101] = "archive bytes";
  fake::payloads[103] = "";  // empty: as if not carried
  fake::texts[1] = "Annulé\n";
  fake::texts[7] = "x";
  fake::texts[8] = "";
  fake::texts[99] = "last";
  fake::texts[100] = "never sealed";
  // Digested as the program shows it: cut to the message buffer.
  fake::texts[40] = std::string(3000, 'y');
  const std::string identity(16, '\x5A');
  const std::string absent = "\xFF\xFF\xFF\xFF";
  std::string stream = identity + Number(100) + Number(3) + "fix" + Number(101) + Number(13) + "archive bytes" +
                       Number(102) + absent + Number(103) + absent + Number(1) + Number(8) + "Annulé\n" +
                       Number(7) + Number(1) + "x" + Number(40) + Number(2047) + std::string(2047, 'y') +
                       Number(99) + Number(4) + "last";
  unsigned char digest[zq::kDigestSize];
  zq::ContentDigest(reinterpret_cast<const unsigned char*>(identity.data()), zq::host::FindPayload,
                    zq::LoadText, digest);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(digest), sizeof digest), Digest(stream));
}

TEST(PatchIdentity, FollowsTheBlockAndTheRecordAlone) {
  auto identity = [](const std::string& block, const std::string& record) {
    unsigned char out[zq::kDigestSize];
    zq::PatchIdentity(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()),
                      reinterpret_cast<const unsigned char*>(record.data()), static_cast<int>(record.size()), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
  };
  EXPECT_EQ(identity("fix", "record"), Digest("fixrecord"));
  EXPECT_NE(identity("fix", "record"), identity("fiX", "record"));
  EXPECT_NE(identity("fix", "record"), identity("fix", "recorD"));
}

// A program whose payloads or texts differ from what its build sealed, or
// that carries no seal, or whose file was cut short, says so after the
// first yes, cancels as a no does, and touches nothing: the patcher and
// the take-back program alike.
class DamagedProgram : public testing::Test {
 protected:
  void SetUp() override {
    zq_test::FreshDisk();
    zq_test::UseTaggedCatalogue();
    for (int n : {25, 30, 31, 32}) fake::texts[n] = "{" + std::to_string(n) + "}";
    fake::payloads[100] = "fix";
    fake::payloads[101] = zq_test::Archive({{"a.txt", "A"}});
    fake::payloads[102] = std::string(40, 'i');
    fake::payloads[103] = zq_test::Archive({{"a.txt", std::string(20, 'r')}});
    fake::AddFile(kTarget, std::string(zq::kCorrectionOffset + 10, 'm'));
    Seal();
  }

  // Seals the program as its build would, from what it carries now.
  void Seal() {
    fake::payloads.erase(zq::kSealPayload);
    int size = 0;
    const unsigned char* seal = zq::host::FindPayload(zq::kSealPayload, &size);
    fake::payloads[zq::kSealPayload].assign(reinterpret_cast<const char*>(seal), static_cast<size_t>(size));
  }
};

struct Damage {
  const char* what;
  std::function<void()> make;
};

const Damage kDamages[] = {
    {"a byte of the block", [] { fake::payloads[100][1] ^= 1; }},
    {"a byte of the archive", [] { fake::payloads[101].back() ^= 0x40; }},
    {"a byte of the map's record", [] { fake::payloads[102][0] ^= 1; }},
    {"a byte of the take-back record", [] { fake::payloads[103][7] ^= 1; }},
    {"a byte of a text", [] { fake::texts[11][1] ^= 1; }},
    {"a text added", [] { fake::texts[60] = "new"; }},
    {"a text gone", [] { fake::texts.erase(17); }},
    {"the block gone", [] { fake::payloads.erase(100); }},
    {"the archive gone", [] { fake::payloads.erase(101); }},
    {"the archive cut", [] { fake::payloads[101].pop_back(); }},
    {"a byte of the seal's identity", [] { fake::payloads[104][3] ^= 1; }},
    {"a byte of the seal's digest", [] { fake::payloads[104][20] ^= 1; }},
    {"the seal short", [] { fake::payloads[104].pop_back(); }},
    {"no seal", [] {
       fake::payloads.erase(104);
       fake::sealed = false;
     }},
    {"the file cut short", [] { fake::image_whole = false; }},
};

TEST_F(DamagedProgram, SaysSoAndChangesNothing) {
  const std::string opening = "zelQuorlamPatch v1.1\nS{2}{3}";
  const std::string takeback_opening = "zelQuorlamUnpatch v1.1\nS{30}{31}";
  for (const Damage& damage : kDamages) {
    SetUp();
    const std::map<std::string, std::string> before = Names();
    damage.make();
    fake::keys = {'o', 'o'};
    EXPECT_EQ(zq::RunDialogue(), 0);
    EXPECT_EQ(zq_test::Tagged(fake::screen), opening + "{25}S{1}S{5}") << damage.what;
    EXPECT_EQ(fake::calls, std::vector<std::string>({"drop", "key", "drop", "key"})) << damage.what;
    EXPECT_TRUE(Names() == before) << damage.what;

    SetUp();
    damage.make();
    fake::keys = {'o'};
    EXPECT_EQ(zq::RunTakeBackDialogue(), 0);
    EXPECT_EQ(zq_test::Tagged(fake::screen), takeback_opening + "{25}S{32}S{5}") << damage.what;
    EXPECT_EQ(fake::calls, std::vector<std::string>({"drop", "key", "drop", "key"})) << damage.what;
    EXPECT_TRUE(Names() == before) << damage.what;
  }
}

// Sealed as built, the same programs go on to their work.
TEST_F(DamagedProgram, ASoundProgramGoesOn) {
  fake::payloads.erase(102);  // any map is corrected
  Seal();
  fake::keys = {'o', 'o'};
  zq::RunDialogue();
  EXPECT_EQ(zq_test::Tagged(fake::screen).find("{25}"), std::string::npos);
  EXPECT_EQ(fake::files["a.txt"].data, "A");
}

// A catalogue older than text 25 shows nothing in its place, and still
// cancels.
TEST_F(DamagedProgram, WithoutItsTextStillCancels) {
  fake::texts.erase(25);
  Seal();
  fake::payloads[101][5] ^= 1;
  fake::keys = {'o', 'o'};
  zq::RunDialogue();
  EXPECT_EQ(zq_test::Tagged(fake::screen), "zelQuorlamPatch v1.1\nS{2}{3}S{1}S{5}");
  EXPECT_EQ(fake::files.count("a.txt"), 0u);
}

}  // namespace
