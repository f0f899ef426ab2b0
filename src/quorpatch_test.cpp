#include "quorpatch.h"

#include "test_util.h"

namespace {

using Effects = std::vector<std::string>;
using zq_test::Archive;
using zq_test::Entry;
using zq_test::Int32;

class QuorpatchTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    zq_test::UseTaggedCatalogue();
  }

  std::string Run(const std::string& archive) {
    fake::payloads[101] = archive;
    testing::internal::CaptureStdout();
    zq::apply_quorpatch();
    fflush(stdout);
    return zq_test::Tagged(testing::internal::GetCapturedStdout());
  }
};

TEST_F(QuorpatchTest, WritesEachEntryWithItsDirectoriesAndBackup) {
  fake::AddFile("game\\old.txt", "original");
  fake::AddFile("game\\old.txt.bak", "older backup");
  std::string out = Run(Archive({{"game\\new dir\\deep er\\f.txt", "abc"},
                                 {"game\\old.txt", "replaced"},
                                 {"top.txt", "t"}}));
  EXPECT_EQ(out,
            "S{14 3}{15 game\\new dir\\deep er\\f.txt}{15 game\\old.txt}{15 top.txt}{17 3 3}");
  EXPECT_EQ(fake::effects, Effects({
                               "mkdir game",
                               "mkdir game\\new dir",
                               "mkdir game\\new dir\\deep er",
                               "share game\\new dir\\deep er\\f.txt -> game\\new dir\\deep er\\f.txt.bak",
                               "replace game\\new dir\\deep er\\f.txt",
                               "commit game\\new dir\\deep er\\f.txt",
                               "mkdir game",
                               "share game\\old.txt -> game\\old.txt.bak",
                               "replace game\\old.txt",
                               "commit game\\old.txt",
                               "share top.txt -> top.txt.bak",
                               "replace top.txt",
                               "commit top.txt",
                           }));
  EXPECT_EQ(fake::files["game\\new dir\\deep er\\f.txt"].data, "abc");
  EXPECT_EQ(fake::files["game\\old.txt"].data, "replaced");
  EXPECT_EQ(fake::files["game\\old.txt.bak"].data, "original");
  EXPECT_EQ(fake::files.count("top.txt.bak"), 0u);
}

TEST_F(QuorpatchTest, CountsOfZeroOrLessExtractNothing) {
  EXPECT_EQ(Run(Int32(0)), "S{14 0}{17 0 0}");
  EXPECT_EQ(Run(Int32(-4) + Entry("a.txt", "x")), "S{14 -4}{17 0 -4}");
  EXPECT_EQ(fake::files.count("a.txt"), 0u);
  fake::payloads.clear();
  EXPECT_EQ(Run(""), "S{14 0}{17 0 0}");
}

TEST_F(QuorpatchTest, SizesOfZeroOrLessCreateOrEmptyTheFile) {
  fake::AddFile("full.txt", "was full");
  std::string archive = Int32(3) + Entry("new.txt", "") + "full.txt" + std::string(1, '\0') +
                        Int32(-9) + Entry("next.txt", "n");
  EXPECT_EQ(Run(archive), "S{14 3}{15 new.txt}{15 full.txt}{15 next.txt}{17 3 3}");
  EXPECT_EQ(fake::files["new.txt"].data, "");
  EXPECT_EQ(fake::files["full.txt"].data, "");
  EXPECT_EQ(fake::files["full.txt.bak"].data, "was full");
  EXPECT_EQ(fake::files["next.txt"].data, "n");
}

// Each refused entry is followed by a good one that must still be read from
// the right place and written.
TEST_F(QuorpatchTest, RefusesNamesThatLeaveTheWorkingDirectory) {
  const std::string unsafe[] = {"\\root.txt", "..\\up.txt", "a\\..\\..\\up.txt", "C:\\x.txt",
                                "a/../../x.txt", "a\\b.zq-part", std::string(2044, 'L')};
  for (const std::string& name : unsafe) {
    SetUp();
    std::string out = Run(Archive({{name, "evil"}, {"good.txt", "fine"}}));
    EXPECT_EQ(out, "S{14 2}{16 " + name.substr(0, 2047) + "}{15 good.txt}{17 1 2}") << name;
    EXPECT_EQ(fake::effects, Effects({"share good.txt -> good.txt.bak", "replace good.txt",
                                      "commit good.txt"}))
        << name;
    EXPECT_EQ(fake::files["good.txt"].data, "fine");
  }
  SetUp();
  std::string empty_name = Int32(2) + std::string(1, '\0') + Int32(4) + "evil" + Entry("g", "1");
  EXPECT_EQ(Run(empty_name), "S{14 2}{16 }{15 g}{17 1 2}");
}

TEST_F(QuorpatchTest, AnEntryThatCannotBeWrittenIsSkippedAndTheRestGoOn) {
  struct Case {
    const char* what;
    void (*arrange)();
    Effects effects;
    const char* kept;  // what the blocked path still holds, "" for a directory
  };
  const Case cases[] = {
      {"read-only file", [] { fake::AddFile("d\\x", "mine", true); },
       {"mkdir d", "share d\\x -> d\\x.bak", "replace d\\x"}, "mine"},
      {"directory in the way", [] { fake::AddDirectory("d\\x"); },
       {"mkdir d", "share d\\x -> d\\x.bak"}, ""},
      {"file where a directory should be", [] { fake::AddFile("d", "a file"); },
       {"mkdir d", "share d\\x -> d\\x.bak", "replace d\\x"}, nullptr},
      {"backup impossible",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::failing_copies.insert("d\\x.bak");
       },
       {"mkdir d", "share d\\x -> d\\x.bak"}, "mine"},
      {"write fails",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::failing_writes.insert("d\\x");
       },
       {"mkdir d", "share d\\x -> d\\x.bak", "replace d\\x", "abandon d\\x"}, "mine"},
      {"close fails",
       [] {
         fake::AddFile("d\\x", "mine");
         fake::failing_closes.insert("d\\x");
       },
       {"mkdir d", "share d\\x -> d\\x.bak", "replace d\\x", "commit d\\x"}, "mine"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange();
    std::string out = Run(Archive({{"d\\x", "new"}, {"y", "why"}}));
    EXPECT_EQ(out, "S{14 2}{16 d\\x}{15 y}{17 1 2}") << c.what;
    Effects expected = c.effects;
    for (const char* e : {"share y -> y.bak", "replace y", "commit y"}) expected.push_back(e);
    EXPECT_EQ(fake::effects, expected) << c.what;
    if (c.kept != nullptr) {
      EXPECT_EQ(fake::files["d\\x"].data, c.kept) << c.what;
    }
    EXPECT_EQ(fake::files["y"].data, "why") << c.what;
  }
}

TEST_F(QuorpatchTest, StopsAtTheFirstEntryThatRunsPastTheEnd) {
  const std::string good = Entry("a", "1");
  const std::pair<const char*, std::string> cases[] = {
      {"count larger than the entries", Int32(3) + good},
      {"name without terminator", Int32(2) + good + "b"},
      {"size field cut short", Int32(2) + good + "b" + std::string(1, '\0') + "\x02"},
      {"data past the end", Int32(2) + good + "b" + std::string(1, '\0') + Int32(100) + "short"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::string out = Run(c.second);
    int count = static_cast<unsigned char>(c.second[0]);
    EXPECT_EQ(out, "S{14 " + std::to_string(count) + "}{15 a}{17 1 " + std::to_string(count) + "}")
        << c.first;
    EXPECT_EQ(fake::files.count("b"), 0u) << c.first;
  }
}

}  // namespace
