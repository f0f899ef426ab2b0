/*
 * Checks printing and lookups against the fake host, whose texts, payloads and screen take the
 * place of real ones. Every test resets the fake first, the format cases once per row, so that the
 * screen compared holds one call's output alone.
 */
#include "resources.h"

#include <climits>

#include "test_util.h"

namespace {

struct FormatCase {
  const char* format;
  const char* text;
  std::vector<int> numbers;
  const char* expected;
};

TEST(PrintFormat, FillsPlaceholdersFromLeftToRight) {
  // INT_MIN has no positive int counterpart, so its row holds only while the magnitude is taken as
  // unsigned: 0 - 2147483648 wraps to 2147483648.
  const FormatCase cases[] = {
      {"Correction de %1 octets à l'offset %1\n", nullptr, {129, 9260772},
       "Correction de 129 octets à l'offset 9260772\n"},
      {"Correction de 1 octet à l'offset %1\n", nullptr, {9260772},
       "Correction de 1 octet à l'offset 9260772\n"},
      {"\n%i sur %i fichiers extraits avec succés\n", nullptr, {34, 34},
       "\n34 sur 34 fichiers extraits avec succés\n"},
      {"Extraction de %1 fichiers\n\n", nullptr, {-3}, "Extraction de -3 fichiers\n\n"},
      {"Extraction Ok:\t%s\n", "a\\b c.txt", {}, "Extraction Ok:\ta\\b c.txt\n"},
      {"%i", nullptr, {INT_MIN}, "-2147483648"},
      {"%i|%i", nullptr, {0, INT_MAX}, "0|2147483647"},
      // A placeholder with no value left stays as it is: a catalogue text
      // never makes the program read a value it was not given.
      {"%s and %1 and %s", "x", {7}, "x and 7 and %s"},
      {"%1%1%i", nullptr, {1, 2}, "12%i"},
      // Anything else after '%' is plain text.
      {"100% %d %", nullptr, {5}, "100% %d %"},
      {"", nullptr, {}, ""},
  };
  for (const FormatCase& c : cases) {
    fake::Reset();
    zq::PrintFormat(c.format, c.text, c.numbers.data(), static_cast<int>(c.numbers.size()));
    EXPECT_EQ(fake::screen, c.expected) << c.format;
  }
}

TEST(ReadString, EveryLookupOverwritesTheOneBuffer) {
  fake::Reset();
  fake::texts[2] = "deux\n";
  fake::texts[3] = "trois\n";
  char* first = zq::ReadString(2);
  EXPECT_STREQ(first, "deux\n");
  char* second = zq::ReadString(3);
  // The same address, so the first pointer now reads the second text: a caller must be done with
  // one message before looking up the next.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, zq::buffer);
  EXPECT_STREQ(first, "trois\n");
  EXPECT_STREQ(zq::ReadString(19), "");
}

TEST(OpenResource, FindsByLow16BitsAndLeavesSizeAloneWhenAbsent) {
  fake::Reset();
  fake::payloads[100] = std::string(129, 'b');
  // No payload has a size of -7, so finding it afterwards shows that `size` was not written.
  int size = -7;
  const unsigned char* block = zq::OpenResource(100, size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 129);
  size = -7;
  // 65536 + 100 is 0x10064, whose low 16 bits are 100 again.
  EXPECT_EQ(zq::OpenResource(65536 + 100, size), block);
  EXPECT_EQ(size, 129);
  size = -7;
  EXPECT_EQ(zq::OpenResource(102, size), nullptr);
  EXPECT_EQ(size, -7);
}

}  // namespace
