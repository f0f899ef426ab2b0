// What the default build carries inside the patcher: the catalogue as the
// player reads it and the two payloads, found by number.
#include <gtest/gtest.h>

#include <string>

#include "archive.h"
#include "messages.h"
#include "resources.h"

namespace {

TEST(Embedded, EveryCatalogueTextReadsAsWritten) {
  for (int n = 1; n <= zq_e2e::kLastMessage; ++n) EXPECT_STREQ(zq::ReadString(n), zq_e2e::kMessage[n]) << n;
  EXPECT_STREQ(zq::ReadString(15), "Extraction Ok:\t%s\n");
  for (int n : {0, zq_e2e::kLastMessage + 1, 65535}) EXPECT_STREQ(zq::ReadString(n), "") << n;
}

TEST(Embedded, PayloadsHaveTheShippedShape) {
  int size = -1;
  const unsigned char* block = zq::OpenResource(100, size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 129);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 129).find('\r'), std::string::npos);

  const unsigned char* archive = zq::OpenResource(101, size);
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(size, 1696000);
  int count = zq::ReadEntryCount(archive, size);
  EXPECT_EQ(count, 34);
  int cursor = 4, data = 0;
  static zq::Entry entry;
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(zq::ReadEntry(archive, size, &cursor, &entry));
    EXPECT_TRUE(zq::IsSafeName(entry.name, entry.name_length)) << entry.name;
    data += entry.size;
  }
  EXPECT_EQ(cursor, size);  // the archive ends right after the last entry
  EXPECT_EQ(size - data, 1373);

  size = -1;
  EXPECT_EQ(zq::OpenResource(102, size), nullptr);
  EXPECT_EQ(size, -1);
}

}  // namespace
