// The seam's contract on each kind of disk players keep their games on:
// contract_tests run in a folder of a small disk made for the case, told
// what kind of disk it is so that the facts the host gives are checked
// against it. Making and mounting disks needs root; else skipped.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "disks.h"
#include "run_util.h"

namespace {

using namespace zq_e2e;

class ContractOnDisks : public testing::TestWithParam<FileSystemKind> {
 protected:
  static void SetUpTestSuite() { PrepareToolEnvironment(); }
};

TEST_P(ContractOnDisks, HostKeepsTheContract) {
  if (geteuid() != 0) GTEST_SKIP() << "making and mounting disks needs root";
  // fusefat's daemon stops answering partway through the contract's many
  // makings and removals of the same names (one thread or many): a fault of
  // its own. The program's runs on it are tested end to end (fs_test).
  if (GetParam().name == "fat_fusefat") GTEST_SKIP() << "fusefat hangs under the contract's churn";
  Disk disk(GetParam());
  std::string why = disk.Create({});
  if (!why.empty()) GTEST_SKIP() << GetParam().name << " cannot be had here: " << why;
  setenv("ZQ_CONTRACT_DIR", disk.root().c_str(), 1);
  setenv("ZQ_CONTRACT_DISK", GetParam().name.c_str(), 1);
  std::string output;
  int status = RunCommand({ZQ_CONTRACT_TESTS}, &output);
  unsetenv("ZQ_CONTRACT_DIR");
  unsetenv("ZQ_CONTRACT_DISK");
  EXPECT_EQ(status, 0) << output;
}

// An account without special rights keeps the same contract, and meets what
// root never does: a folder it may enter but not list, a file it may not
// write.
TEST(ContractAsAPlayer, HostKeepsTheContractWithoutSpecialRights) {
  if (geteuid() != 0) GTEST_SKIP() << "this run is a player's already: the contract test runs as it is";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  std::string output;
  int status = RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env",
                           "ZQ_CONTRACT_DIR=" + dir.path(), ZQ_CONTRACT_TESTS},
                          &output);
  EXPECT_EQ(status, 0) << output;
  // Run as that account indeed: the unlistable folder's case was not skipped.
  EXPECT_EQ(output.find("every folder can be listed here"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Disks, ContractOnDisks, testing::ValuesIn(DiskMatrix()),
                         [](const testing::TestParamInfo<FileSystemKind>& info) { return info.param.name; });

}  // namespace
