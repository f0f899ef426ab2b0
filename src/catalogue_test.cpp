#include "catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One catalogue record: number, count of code units, the units.
std::string Record(int number, const std::u16string& text) {
  std::string r;
  for (int v : {number, static_cast<int>(text.size())}) {
    r.push_back(static_cast<char>(v & 0xFF));
    r.push_back(static_cast<char>(v >> 8));
  }
  for (char16_t u : text) {
    r.push_back(static_cast<char>(u & 0xFF));
    r.push_back(static_cast<char>(u >> 8));
  }
  return r;
}

std::string Text(const std::string& blob, int number, int out_size = 2048) {
  char out[2048];
  int n = zq::CatalogueText(reinterpret_cast<const unsigned char*>(blob.data()),
                            static_cast<int>(blob.size()), number, out, out_size);
  EXPECT_EQ(static_cast<size_t>(n), std::string(out).size());
  return out;
}

TEST(CatalogueText, FindsTextsByNumberAsUtf8) {
  std::string blob = Record(1, u"Annulation\n") + Record(13, u"Fichier non trouvé\n") +
                     Record(18, u"O") + Record(20, u"\U0001F600 \xD800x");
  EXPECT_EQ(Text(blob, 1), "Annulation\n");
  EXPECT_EQ(Text(blob, 13), "Fichier non trouvé\n");
  EXPECT_EQ(Text(blob, 18), "O");
  // A surrogate pair is one character; a lone surrogate stands as it is.
  EXPECT_EQ(Text(blob, 20), "\xF0\x9F\x98\x80 \xED\xA0\x80x");
  EXPECT_EQ(Text(blob, 0), "");
  EXPECT_EQ(Text(blob, 19), "");
  // A record that claims more units than the catalogue holds is no text.
  EXPECT_EQ(Text(blob.substr(0, blob.size() - 2), 20), "");
}

TEST(CatalogueText, CutsBeforeACharacterThatDoesNotFit) {
  std::string blob = Record(4, u"ça é");
  EXPECT_EQ(Text(blob, 4, 7), "ça é");  // 6 bytes and the NUL
  EXPECT_EQ(Text(blob, 4, 6), "ça ");   // 'é' would not fit whole
  EXPECT_EQ(Text(blob, 4, 2), "");      // nor 'ç'
  EXPECT_EQ(Text(blob, 4, 1), "");
}

}  // namespace
