// The archive packer: what it packs, and what it refuses to pack.
#include <gtest/gtest.h>

#include "run_util.h"

namespace {

using namespace zq_e2e;

RunResult Pack(const TempDir& dir, const std::string& manifest) {
  WriteFile(dir / "manifest.txt", manifest);
  return RunPatcher(ZQ_PACK, dir.path(), "", false, {"pack", "manifest.txt", "out.bin"});
}

TEST(Packer, PacksTheManifestInOrderAndListsIt) {
  TempDir dir;
  WriteFile(dir / "src/a.txt", "alpha");
  WriteFile(dir / "src/b.bin", std::string("\0\1\2", 3));
  ASSERT_EQ(Pack(dir, "# comment\nsub dir\\a.txt\tsrc/a.txt\n\nb.bin\tsrc/b.bin\n").status, 0);
  std::string expected = std::string("\2\0\0\0", 4) + "sub dir\\a.txt" + std::string("\0\5\0\0\0", 5) +
                         "alpha" + "b.bin" + std::string("\0\3\0\0\0\0\1\2", 8);
  EXPECT_EQ(ReadFile(dir / "out.bin"), expected);
  RunResult listed = RunPatcher(ZQ_PACK, dir.path(), "", false, {"list", "out.bin"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.output,
            "5\tsub dir\\a.txt\n3\tb.bin\n2 entries, 40 bytes: 32 of count, names and sizes, 8 of data\n");
}

TEST(Packer, RefusesWhatAWellFormedArchiveMustNotHold) {
  const std::string too_long(2044, 'n');
  const std::string cases[] = {
      "\tf.txt",
      too_long + "\tf.txt",
      "a/b.txt\tf.txt",
      "C:\\b.txt\tf.txt",
      "a\\..\\b.txt\tf.txt",
      "a\\\\b.txt\tf.txt",
      "\\b.txt\tf.txt",
      "a\\\tf.txt",
      "Same.txt\tf.txt\nsame.TXT\tf.txt",
      "x.zq-part\tf.txt",
      "missing.txt\tno-such-file",
  };
  for (const std::string& manifest : cases) {
    TempDir dir;
    WriteFile(dir / "f.txt", "data");
    EXPECT_NE(Pack(dir, manifest + "\n").status, 0) << manifest.substr(0, 40);
    EXPECT_FALSE(Exists(dir / "out.bin")) << manifest.substr(0, 40);
  }
}

TEST(Packer, CheckFindsArchivesThatRunPastTheirEnd) {
  TempDir dir;
  const std::pair<std::string, int> cases[] = {
      {std::string("\1\0\0\0a\0\1\0\0\0x", 11), 0},
      {std::string("\2\0\0\0a\0\1\0\0\0x", 11), 1},
      {std::string("\1\0\0\0a\0\5\0\0\0x", 11), 1},
      {std::string("\1\0\0\0a\0\1\0\0\0xy", 12), 1},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "a.bin", c.first);
    RunResult r = RunPatcher(ZQ_PACK, dir.path(), "", false, {"check", "a.bin"});
    EXPECT_EQ(r.status != 0, c.second == 1) << c.first.size();
  }
}

}  // namespace
