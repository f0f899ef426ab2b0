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

// The longest name the format writes: 2043 bytes in folders of 250.
std::string LongestName() {
  std::string name;
  while (name.size() + 251 < 2043) name += std::string(250, 'n') + "\\";
  return name + std::string(2043 - name.size(), 'n');
}

TEST(IsSafeName, AcceptsRelativeNamesAndRefusesEscapes) {
  const std::pair<std::string, bool> cases[] = {
      {"readme.txt", true},
      {"quorlam\\maps\\dax\\cave 3\\zone b\\lights\\x.cfg", true},
      {"a\\..b\\.c\\c..d", true},
      {"a\\\\b", true},  // an empty component stays below the working directory
      {LongestName(), true},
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

// Names Linux would keep but Windows would not, or not as spelt: both
// programs refuse them, so no player ends up with a file the other program
// would have refused or put elsewhere.
TEST(IsSafeName, RefusesWhatWindowsCannotKeepAsSpelt) {
  const std::pair<std::string, zq::NameFault> cases[] = {
      // Devices, in any case, bare, with an extension, as a folder, with
      // spaces before the extension.
      {"con", zq::kNameDevice},
      {"quorlam\\PRN", zq::kNameDevice},
      {"Aux.cfg", zq::kNameDevice},
      {"nul.txt", zq::kNameDevice},
      {"nul.tar.gz", zq::kNameDevice},
      {"quorlam\\Com1.dat", zq::kNameDevice},
      {"COM9", zq::kNameDevice},
      {"lpt1\\x.txt", zq::kNameDevice},
      {"quorlam\\LpT9.bin", zq::kNameDevice},
      {"com1 .txt", zq::kNameDevice},
      {"quorlam\\nul\\readme.txt", zq::kNameDevice},
      {"COM\xB9.txt", zq::kNameDevice},  // superscript one
      {"lpt\xB2", zq::kNameDevice},
      // Near misses are ordinary names.
      {"console.txt", zq::kNameSafe},
      {"null", zq::kNameSafe},
      {"com10.txt", zq::kNameSafe},
      {"com0.txt", zq::kNameSafe},
      {"lpt.txt", zq::kNameSafe},
      {"a.con", zq::kNameSafe},
      {"xnul.txt", zq::kNameSafe},
      {" nul.txt", zq::kNameSafe},
      {"quorlam\\auxiliaire\\prn_x.cfg", zq::kNameSafe},
      {"com\xB4.txt", zq::kNameSafe},
      // Windows drops a component's trailing dots and spaces.
      {"quorlam\\readme.", zq::kNameTrailingDotOrSpace},
      {"dir2 \\y.txt", zq::kNameTrailingDotOrSpace},
      {"y.txt ", zq::kNameTrailingDotOrSpace},
      {"a\\.\\b", zq::kNameTrailingDotOrSpace},
      {"a\\...", zq::kNameTrailingDotOrSpace},
      {"nul.", zq::kNameTrailingDotOrSpace},
      {"quorlam\\ leading space.txt", zq::kNameSafe},
      {".hidden", zq::kNameSafe},
      // A component must fit the disks players use, a file's with its ".bak".
      {std::string(251, 'f'), zq::kNameSafe},
      {std::string(252, 'f'), zq::kNameComponentTooLong},
      {"d\\" + std::string(251, 'f'), zq::kNameSafe},
      {std::string(255, 'd') + "\\f", zq::kNameSafe},
      {std::string(256, 'd') + "\\f", zq::kNameComponentTooLong},
      // 'é' is two bytes of UTF-8 on the disk, '€' three.
      {std::string(125, '\xE9') + "x", zq::kNameSafe},
      {std::string(126, '\xE9'), zq::kNameComponentTooLong},
      {std::string(124, '\xE9') + "\x80", zq::kNameSafe},
      {std::string(124, '\xE9') + "\x80x", zq::kNameComponentTooLong},
      // Characters no Windows name holds.
      {"what?.txt", zq::kNameBadCharacter},
      {"a*b", zq::kNameBadCharacter},
      {"a<b", zq::kNameBadCharacter},
      {"a>b", zq::kNameBadCharacter},
      {"say \"hi\"", zq::kNameBadCharacter},
      {"a|b", zq::kNameBadCharacter},
      {"tab\there", zq::kNameBadCharacter},
      {"\x01start", zq::kNameBadCharacter},
      {"end\x1F", zq::kNameBadCharacter},
      {"esc\x1B[31m.txt", zq::kNameBadCharacter},
      {"new\nline", zq::kNameBadCharacter},
      {"del\x7F.txt", zq::kNameSafe},
      {"soci\xE9t\xE9\\banni\xE8re.tga", zq::kNameSafe},
      {"l\x92" "entr\xE9" "e \x80 [1] {2} #3 ~4 %5 ;6 ,7 =8 +9 'a' !b @c $d &e ^f `g", zq::kNameSafe},
      // The older refusals keep their own reasons.
      {"", zq::kNameEmpty},
      {std::string(2044, 'n'), zq::kNameTooLong},
      {"\\windows\\x.dll", zq::kNameAbsolute},
      {"C:\\x.dll", zq::kNameAbsolute},
      {"a/b", zq::kNameSlash},
      {"a\\..\\..\\x", zq::kNameParent},
      {"a\\b.zq-part", zq::kNamePartSuffix},
      {"zelQuorlamPatch-0123456789abcdef.ZQ-Record", zq::kNamePartSuffix},
      {"zelQuorlamPatch.zq-LOCK", zq::kNamePartSuffix},
  };
  for (const auto& c : cases) {
    int length = static_cast<int>(c.first.size());
    EXPECT_EQ(zq::JudgeName(c.first.c_str(), length), c.second) << c.first.substr(0, 60);
    EXPECT_EQ(zq::IsSafeName(c.first.c_str(), length), c.second == zq::kNameSafe)
        << c.first.substr(0, 60);
  }
}

}  // namespace
