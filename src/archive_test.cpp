#include "archive.h"

#include "test_util.h"

namespace {

using zq_test::Entry;
using zq_test::Int32;

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(ReadEntry, WalksEntriesBackToBackAndReadsNothingOutside) {
  std::string archive = Int32(3) + Entry("a\\one", "1") + "neg" + std::string(1, '\0') +
                        Int32(-5) + Entry("last", "xyz");
  int cursor = 4;
  zq::Entry e;
  ASSERT_TRUE(zq::ReadEntry(Bytes(archive), static_cast<int>(archive.size()), &cursor, &e));
  EXPECT_STREQ(e.name, "a\\one");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data), 1), "1");
  // A negative size means no data: the next name starts right after it.
  ASSERT_TRUE(zq::ReadEntry(Bytes(archive), static_cast<int>(archive.size()), &cursor, &e));
  EXPECT_STREQ(e.name, "neg");
  EXPECT_EQ(e.size, 0);
  ASSERT_TRUE(zq::ReadEntry(Bytes(archive), static_cast<int>(archive.size()), &cursor, &e));
  EXPECT_STREQ(e.name, "last");
  EXPECT_EQ(cursor, static_cast<int>(archive.size()));
  EXPECT_FALSE(zq::ReadEntry(Bytes(archive), static_cast<int>(archive.size()), &cursor, &e));
  EXPECT_EQ(cursor, static_cast<int>(archive.size()));
}

TEST(ReadEntry, RefusesEntriesThatRunPastTheEnd) {
  const std::pair<const char*, std::string> cases[] = {
      {"name without terminator", "abc"},
      {"size field cut", std::string("abc") + '\0' + "\x01\x00"},
      {"data past the end", std::string("abc") + '\0' + Int32(10) + "123456789"},
      {"huge size", std::string("abc") + '\0' + Int32(0x7FFFFFFF) + "1"},
      {"nothing left", ""},
  };
  for (const auto& c : cases) {
    // Copied to the heap at its exact length, so the sanitizers see any read
    // past the end.
    std::vector<unsigned char> bytes(c.second.begin(), c.second.end());
    int cursor = 0;
    zq::Entry e;
    EXPECT_FALSE(zq::ReadEntry(bytes.data(), static_cast<int>(bytes.size()), &cursor, &e)) << c.first;
    EXPECT_EQ(cursor, 0) << c.first;
  }
}

TEST(ReadEntry, KeepsAt2047NameBytesButKnowsTheStoredLength) {
  std::string archive = Entry(std::string(3000, 'n'), "d");
  int cursor = 0;
  zq::Entry e;
  ASSERT_TRUE(zq::ReadEntry(Bytes(archive), static_cast<int>(archive.size()), &cursor, &e));
  EXPECT_EQ(e.name_length, 3000);
  EXPECT_EQ(std::string(e.name), std::string(2047, 'n'));
  EXPECT_EQ(cursor, static_cast<int>(archive.size()));
}

TEST(ReadEntryCount, IsZeroForAnArchiveOfFewerThanFourBytes) {
  EXPECT_EQ(zq::ReadEntryCount(Bytes("\x05\x00\x00"), 3), 0);
  EXPECT_EQ(zq::ReadEntryCount(nullptr, 0), 0);
  std::string negative = Int32(-2);
  EXPECT_EQ(zq::ReadEntryCount(Bytes(negative), 4), -2);
}

TEST(IsSafeName, AcceptsRelativeNamesAndRefusesEscapes) {
  const std::pair<std::string, bool> cases[] = {
      {"readme.txt", true},
      {"quorlam\\maps\\dax\\cave 3\\zone b\\lights\\x.cfg", true},
      {"a\\..b\\c..\\...", true},
      {"a\\\\b", true},  // an empty component stays below the working directory
      {std::string(2043, 'n'), true},
      {"", false},
      {std::string(2044, 'n'), false},
      {"\\windows\\x.dll", false},
      {"C:\\x.dll", false},
      {"a\\b:stream", false},
      {"..\\outside.txt", false},
      {"a\\..\\..\\outside.txt", false},
      {"a\\..", false},
      {"..", false},
      {"a/../../x", false},
      {"a/b", false},
      {"a\\b.zq-part", false},
      {"a\\b.ZQ-PART", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zq::IsSafeName(c.first.c_str(), static_cast<int>(c.first.size())), c.second)
        << c.first.substr(0, 60);
}

}  // namespace
