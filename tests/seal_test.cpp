// The built programs check themselves before their first change: a copy
// with a byte changed in any payload or text, or cut short, says so (where
// it can still run) and leaves the installation byte for byte as it was.
#include <gtest/gtest.h>

#include "damage.h"
#include "installation.h"
#include "messages.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

std::string Seal(const std::string& payload_object) { return ReadFile(std::string(ZQ_BUILD_DIR) + "/" + payload_object + ".seal"); }

class SealRun : public testing::Test {
 protected:
  void SetUp() override {
    files_ = LoadFileSet(ZQ_STANDIN_LIST, ZQ_STANDIN_FILES);
    WriteFile(game_ / kTarget, RandomBytes(kOffset + 4000, 5));
    WriteFile(game_ / files_[2].relative, "the game's own");
  }

  // Runs `program` on the installation with yes answers; what it showed,
  // after checking that the installation did not change.
  std::string RunUnchanged(const std::string& program, const std::string& what) {
    const std::map<std::string, std::string> before = ReadTree(game_.path());
    RunResult r = RunPatcher(program, game_.path(), "oo");
    EXPECT_TRUE(ReadTree(game_.path()) == before) << what;
    return r.output;
  }

  TempDir game_;
  TempDir copies_;
  std::vector<StandIn> files_;
};

// Both programs of a pair carry the same patch identity; another file set
// makes another.
TEST_F(SealRun, ThePairSharesItsIdentity) {
  std::string patch = Seal("zelQuorlamPatch_payload"), take_back = Seal("zelQuorlamUnpatch_payload");
  std::string other = Seal("tests/zelQuorlamPatch_bulk_payload");
  ASSERT_EQ(patch.size(), 32u);
  EXPECT_EQ(patch.substr(0, 16), take_back.substr(0, 16));
  EXPECT_NE(patch.substr(0, 16), other.substr(0, 16));
  EXPECT_NE(patch.substr(16), take_back.substr(16));
}

// The tool's seal and the program's digest agree: a sound copy still works.
TEST_F(SealRun, ASoundCopyStillPatchesAndTakesBack) {
  std::string out = RunPatcher(InstallProgram(ZQ_PROGRAM, copies_.path()), game_.path(), "oo").output;
  EXPECT_NE(out.find(Msg(17, "34", "34")), std::string::npos) << out;
  EXPECT_EQ(out.find(Msg(25)), std::string::npos);
  out = RunPatcher(InstallProgram(ZQ_TAKEBACK, copies_.path()), game_.path(), "o").output;
  EXPECT_NE(out.find(Msg(39, "35", "35")), std::string::npos) << out;
  // The map's record (payload 102) is sealed too.
  out = RunPatcher(ZQ_PROGRAM_TARGET, game_.path(), "o").output;
  EXPECT_EQ(out.find(Msg(25)), std::string::npos) << out;
}

TEST_F(SealRun, AChangedByteInAnyPayloadOrTextChangesNothing) {
  const std::string blob = ReadFile(ZQ_CATALOGUE_BLOB);
  struct Case {
    const char* what;
    const char* program;
    std::string part;
    const std::string& expected;
  } cases[] = {
      {"the patcher's block", ZQ_PROGRAM, Block(), kDamagedPatch},
      {"the patcher's archive", ZQ_PROGRAM, ReadFile(ZQ_ARCHIVE), kDamagedPatch},
      {"the patcher's map record", ZQ_PROGRAM_TARGET, ReadFile(ZQ_MAP_IDENTITY), kDamagedPatch},
      {"a text of the patcher", ZQ_PROGRAM, CatalogueUnits(blob, 11), kDamagedPatch},
      {"the patcher's seal", ZQ_PROGRAM, Seal("zelQuorlamPatch_payload"), kDamagedPatch},
      {"the take-back's block", ZQ_TAKEBACK, Block(), kDamagedTakeBack},
      {"the take-back's record", ZQ_TAKEBACK, ReadFile(ZQ_RECORD), kDamagedTakeBack},
      {"a text of the take-back", ZQ_TAKEBACK, CatalogueUnits(blob, 36), kDamagedTakeBack},
  };
  // The take-back program is run on a patched installation: what it would
  // change.
  ASSERT_NE(RunPatcher(ZQ_PROGRAM, game_.path(), "oo").output.find(Msg(17, "34", "34")), std::string::npos);
  for (const Case& c : cases) {
    std::string copy = CopyWithByteChanged(c.program, c.part, copies_.path());
    ASSERT_FALSE(copy.empty()) << c.what << ": not found once in " << c.program;
    EXPECT_EQ(RunUnchanged(copy, c.what), c.expected) << c.what;
  }
}

// A copy cut short changes nothing: cut inside the archive, where most of
// its bytes are, it still runs and says it is damaged; cut before, it does
// not get as far (the system refuses it, or it stops at the first text or
// code it lacks).
TEST_F(SealRun, ACopyCutShortChangesNothing) {
  const std::string program = ReadFile(ZQ_PROGRAM);
  const std::string archive = ReadFile(ZQ_ARCHIVE);
  size_t archive_at = FindOnce(program, archive);
  ASSERT_NE(archive_at, std::string::npos);
  for (size_t cut : {archive_at + archive.size() - 1, archive_at + archive.size() / 2, archive_at + 1}) {
    std::string copy = CopyCutShort(ZQ_PROGRAM, cut, copies_.path());
    EXPECT_EQ(RunUnchanged(copy, "cut at " + std::to_string(cut)), kDamagedPatch) << cut;
  }
  size_t catalogue_at = FindOnce(program, CatalogueUnits(ReadFile(ZQ_CATALOGUE_BLOB), 1));
  ASSERT_NE(catalogue_at, std::string::npos);
  for (size_t cut : {catalogue_at, program.size() / 100, size_t{4096}, size_t{100}, size_t{10}}) {
    std::string copy = CopyCutShort(ZQ_PROGRAM, cut, copies_.path());
    RunUnchanged(copy, "cut at " + std::to_string(cut));
  }
  // The take-back program carries no archive: its record is last.
  const std::string take_back = ReadFile(ZQ_TAKEBACK);
  const std::string record = ReadFile(ZQ_RECORD);
  size_t record_at = FindOnce(take_back, record);
  ASSERT_NE(record_at, std::string::npos);
  std::string copy = CopyCutShort(ZQ_TAKEBACK, record_at + record.size() / 2, copies_.path());
  EXPECT_EQ(RunUnchanged(copy, "the take-back cut"), kDamagedTakeBack);
}

}  // namespace
