#include "names.h"

#include "disk_names.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>

namespace {

std::string ToUtf8(const std::string& name) {
  char out[zq::kUtf8PathSize];
  EXPECT_TRUE(zq::NameToUtf8(name.c_str(), out, sizeof out)) << name;
  return out;
}

// FoldCase writes no terminator, so the string is built from the returned length, which also keeps
// zero bytes inside the text.
std::string Fold(const std::string& text) {
  char out[256];
  int n = zq::FoldCase(text.data(), static_cast<int>(text.size()), out, sizeof out);
  EXPECT_GE(n, 0) << text;
  return n < 0 ? "" : std::string(out, static_cast<size_t>(n));
}

TEST(NameToUtf8, ReadsStoredBytesAsWindows1252) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x41, "A"},
      {0x80, "€"},
      {0x81, "\xC2\x81"},  // undefined: the control character of the same code
      {0x8A, "Š"},
      {0x8C, "Œ"},
      {0x8D, "\xC2\x8D"},
      {0x92, "’"},
      {0x99, "™"},
      {0x9C, "œ"},
      {0x9D, "\xC2\x9D"},
      {0x9F, "Ÿ"},
      {0xA0, "\xC2\xA0"},
      {0xC9, "É"},
      {0xD7, "×"},
      {0xE9, "é"},
      {0xFF, "ÿ"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(std::string(1, static_cast<char>(c.first))), c.second)
      << std::hex << int{c.first};
  EXPECT_EQ(ToUtf8("quorlam\\textures\\soci\xE9t\xE9\\banni\xE8re.tga"),
            "quorlam\\textures\\société\\bannière.tga");
  EXPECT_EQ(ToUtf8("\xC9LDER\\c\x9Cur.txt"), "ÉLDER\\cœur.txt");
  EXPECT_EQ(ToUtf8(""), "");
}

TEST(NameToUtf8, EveryByteGivesItsOwnCharacterAndPacksBack) {
  std::set<std::string> seen;
  // Starts at 1 because a zero byte ends a stored name.
  for (int b = 1; b <= 255; ++b) {
    std::string utf8 = ToUtf8(std::string(1, static_cast<char>(b)));
    ASSERT_GE(utf8.size(), 1u);
    // kUtf8PathSize relies on this bound of three bytes for each stored byte.
    ASSERT_LE(utf8.size(), 3u) << b;
    EXPECT_TRUE(seen.insert(utf8).second) << b;
    char back[4];
    // No offset can be -7, so finding it unchanged below shows that a success leaves `bad_at`
    // alone.
    int bad_at = -7;
    ASSERT_EQ(zq::NameFromUtf8(utf8.data(), static_cast<int>(utf8.size()), back, sizeof back, &bad_at), 1)
        << b;
    EXPECT_EQ(static_cast<unsigned char>(back[0]), b);
    EXPECT_EQ(back[1], '\0');
    EXPECT_EQ(bad_at, -7);
  }
}

TEST(NameToUtf8, AResultThatDoesNotFitLeavesNothing) {
  // "\xE9t\xE9" needs 6 bytes: 5 of text and the terminator.
  char out[8];
  EXPECT_TRUE(zq::NameToUtf8("\xE9t\xE9", out, 6));
  EXPECT_STREQ(out, "été");
  // With 5 bytes, the first two characters are already written when the last one fails to fit;
  // `out` must still end up empty.
  for (int size : {5, 2, 1}) {
    memset(out, 'x', sizeof out);
    EXPECT_FALSE(zq::NameToUtf8("\xE9t\xE9", out, size)) << size;
    EXPECT_EQ(out[0], '\0') << size;
  }
  memset(out, 'x', sizeof out);
  // With no room at all not even a terminator may be written. The empty name takes a different
  // path, as it fails only after the loop.
  EXPECT_FALSE(zq::NameToUtf8("a", out, 0));
  EXPECT_FALSE(zq::NameToUtf8("", out, 0));
  EXPECT_EQ(out[0], 'x');
}

TEST(NameFromUtf8, StoresWhatWindows1252HoldsAndPointsAtWhatItDoesNot) {
  struct Case {
    const char* text;
    int result;  // the length, or kNoWindows1252
    const char* stored;
    int bad_at;
  };
  // `bad_at` counts bytes, not characters, and -1 means it was never set. In "soci\xE9t\xE9" the
  // byte E9 announces three bytes but 't' continues nothing, so the offset is 4.
  const Case cases[] = {
      {"société\\bannière.tga", 20, "soci\xE9t\xE9\\banni\xE8re.tga", -1},
      {"€Œ’œŸ", 5, "\x80\x8C\x92\x9C\x9F", -1},
      {"l’entrée", 8, "l\x92" "entr\xE9" "e", -1},
      {"αβ.txt", zq::kNoWindows1252, nullptr, 0},
      {"ab😀.txt", zq::kNoWindows1252, nullptr, 2},
      {"a\xC2\x80", zq::kNoWindows1252, nullptr, 1},  // U+0080: 0x80 is the euro
      {"soci\xE9t\xE9", zq::kNoWindows1252, nullptr, 4},  // Windows-1252, not UTF-8
      {"a\xC3", zq::kNoWindows1252, nullptr, 1},
      {"\xC0\xAF", zq::kNoWindows1252, nullptr, 0},
      {"\xED\xA0\x80", zq::kNoWindows1252, nullptr, 0},
  };
  for (const Case& c : cases) {
    char out[64];
    int bad_at = -1;
    int n = zq::NameFromUtf8(c.text, static_cast<int>(strlen(c.text)), out, sizeof out, &bad_at);
    EXPECT_EQ(n, c.result) << c.text;
    EXPECT_EQ(bad_at, c.bad_at) << c.text;
    // After kNoWindows1252 `out` has no terminator, so it is read only on success.
    if (c.stored != nullptr && n >= 0) {
      EXPECT_EQ(std::string(out), c.stored) << c.text;
    }
  }
  // A zero character is no part of a stored name.
  char out[8];
  int bad_at = -1;
  // The length is given by hand because strlen would stop at the zero.
  EXPECT_EQ(zq::NameFromUtf8("ab\0c", 4, out, sizeof out, &bad_at), zq::kNoWindows1252);
  EXPECT_EQ(bad_at, 2);
}

TEST(NameFromUtf8, AResultThatDoesNotFitLeavesNothing) {
  char out[8];
  int bad_at = -1;
  // Five bytes of UTF-8 shrink to three stored ones, so 4 bytes are just enough with the
  // terminator.
  EXPECT_EQ(zq::NameFromUtf8("été", 5, out, 4, &bad_at), 3);
  EXPECT_STREQ(out, "\xE9t\xE9");
  for (int size : {3, 1}) {
    memset(out, 'x', sizeof out);
    EXPECT_EQ(zq::NameFromUtf8("été", 5, out, size, &bad_at), zq::kNoRoom) << size;
    EXPECT_EQ(out[0], '\0') << size;
  }
  memset(out, 'x', sizeof out);
  EXPECT_EQ(zq::NameFromUtf8("", 0, out, 0, &bad_at), zq::kNoRoom);
  EXPECT_EQ(out[0], 'x');
  // Running out of room is not a bad character, so `bad_at` keeps its first value through all
  // these calls.
  EXPECT_EQ(bad_at, -1);
}

TEST(FoldCase, SpellingsWindowsTakesForOneNameFoldAlike) {
  const std::pair<const char*, const char*> same[] = {
      {"SOCIÉTÉ", "société"},   {"Quorlam\\Élder\\CŒUR.TXT", "quorlam\\élder\\cœur.txt"},
      {"Œ", "œ"},               {"Ÿ", "ÿ"},
      {"É", "é"},               {"ÀÂÇÈÊËÎÏÔÙÛÜ", "àâçèêëîïôùûü"},
      {"ŠŽ", "šž"},             {"ĀŁŃŹ", "āłńź"},
      {"ΑΩΣ", "αωσ"},           {"ЖЁЯ", "жёя"},
  };
  for (const auto& p : same) {
    EXPECT_EQ(Fold(p.first), Fold(p.second)) << p.first;
    // Folding a folded text must change nothing, or a stored folded form could not be compared
    // with a fresh one.
    EXPECT_EQ(Fold(p.first), Fold(Fold(p.first))) << p.first;
  }
  // The signs × and ÷ are 0x20 apart, like a Latin-1 capital and its small letter, so a plain
  // offset would wrongly join them.
  const std::pair<const char*, const char*> different[] = {
      {"×", "÷"}, {"ß", "ss"}, {"É", "E"}, {"é", "e"}, {"Œ", "OE"},
  };
  for (const auto& p : different) EXPECT_NE(Fold(p.first), Fold(p.second)) << p.first;
  // Letters without a partner, and signs, are their own folded form.
  for (const char* alone : {"×", "÷", "ß", "’", "€", "ª", "0-9 _.", "\\"})
    EXPECT_EQ(Fold(alone), alone) << alone;
}

TEST(FoldCase, BytesThatAreNotUtf8PassUnchanged) {
  // The cases are std::string so that the last can hold a zero byte, which FoldCase treats like
  // any other character.
  const std::pair<std::string, std::string> cases[] = {
      {"SOCI\xC9T\xC9", "soci\xC9t\xC9"},  // Windows-1252 bytes: left as they are
      {"A\xFF" "B", "a\xFF" "b"},
      {"\xC0\xAF", "\xC0\xAF"},           // overlong '/'
      {"\xED\xA0\x80", "\xED\xA0\x80"},   // a surrogate
      {"X\xC3", "x\xC3"},                 // cut at the end
      {"\xC3" "A", "\xC3" "a"},           // lead byte without its follower
      {std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Fold(c.first), c.second) << c.first;
}

TEST(FoldCase, TellsWhenTheResultDoesNotFit) {
  char out[8];
  // No terminator is written, so five bytes fit in exactly five.
  EXPECT_EQ(zq::FoldCase("ÉTÉ", 5, out, 5), 5);
  EXPECT_EQ(std::string(out, 5), "été");
  EXPECT_EQ(zq::FoldCase("ÉTÉ", 5, out, 4), -1);
  EXPECT_EQ(zq::FoldCase("A", 1, out, 0), -1);
  // Empty text needs no room, unlike in NameToUtf8, where the terminator still does.
  EXPECT_EQ(zq::FoldCase("", 0, out, 0), 0);
}

TEST(MakeShowable, TurnsEveryControlCharacterIntoAQuestionMark) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain société\\œuvre.txt", "plain société\\œuvre.txt"},
      {"\x1b[2J\t\x7F", "?[2J??"},
      {"c1 \xC2\x9B \xC2\x9D end \xC2\xA0", "c1 ? ? end \xC2\xA0"},  // NBSP stays
  };
  for (const auto& [in, shown] : cases) {
    std::string text = in;
    // The return value must be true just for the cases whose text changes.
    EXPECT_EQ(zq::MakeShowable(&text[0]), in != shown) << in;
    // Compared through c_str because `text` keeps its old size when the result is shorter: each C1
    // control loses a byte, and only the new terminator marks the end.
    EXPECT_EQ(text.c_str(), shown) << in;
  }
}

// The spellings of a name on a disk that tells letter case apart come in
// the order the folder's listing gave them, from the program's own cache:
// the nth stays the nth for the run, a name removed since included, and a
// name laid after the listing is not among them.
TEST(SpellingOf, FollowsTheListingsOrderForTheRun) {
  zq_test::FreshDisk();
  // The fake lists a folder's names in byte order.
  for (const char* name : {"maps\\a.txt", "maps\\A.TXT", "maps\\A.txt", "maps\\b.txt"})
    fake::AddFile(name, name);
  auto spelling = [](int n) {
    char out[64];
    int found = zq::disk::SpellingOf("maps\\a.Txt", n, out, sizeof out);
    return found == 1 ? std::string(out) : std::to_string(found);
  };
  EXPECT_EQ(spelling(0), "maps\\A.TXT");
  EXPECT_EQ(spelling(1), "maps\\A.txt");
  EXPECT_EQ(spelling(2), "maps\\a.txt");
  EXPECT_EQ(spelling(3), "0");
  EXPECT_EQ(zq_test::CallsOf("list"), std::vector<std::string>({"", "maps"}));
  fake::files.erase("maps\\A.TXT");
  fake::AddFile("maps\\a.TXT", "since");
  EXPECT_EQ(spelling(0), "maps\\A.TXT");
  EXPECT_EQ(spelling(3), "0");
  // Listed once: nothing asked of the disk again.
  EXPECT_EQ(zq_test::CallsOf("list").size(), 2u);
  // A new run lists again.
  zq_test::NewRun();
  EXPECT_EQ(spelling(0), "maps\\A.txt");
  EXPECT_EQ(spelling(1), "maps\\a.TXT");
  // A folder that cannot be listed tells nothing.
  zq_test::NewRun();
  fake::FailCalls("list", "maps", zq::host::kWhyDenied);
  EXPECT_EQ(spelling(0), "-1");
}

}  // namespace
