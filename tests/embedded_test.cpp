// What the default build carries inside the patcher: the catalogue as the
// player reads it and the two payloads, found by number.
#include <gtest/gtest.h>

#include <string>

#include "archive.h"
#include "file_set.h"
#include "frames.h"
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

  // The file set, compressed as every build carries it by default: the
  // shipped archive's 34 files, 1,373 bytes of its 1,696,000 its count,
  // names and sizes.
  const unsigned char* archive = zq::OpenResource(101, size);
  ASSERT_NE(archive, nullptr);
  zq::FileSet set;
  ASSERT_EQ(zq::OpenFileSet(archive, size, &set), zq::kSetReadable);
  EXPECT_TRUE(set.packed);
  EXPECT_EQ(zq::CheckFrames(set), zq::kSetReadable);
  EXPECT_EQ(set.count, 34);
  int cursor = zq::FirstEntry(set), data = 0, names = 0;
  static zq::SetEntry entry;
  for (int i = 0; i < set.count; ++i) {
    ASSERT_TRUE(zq::NextEntry(set, &cursor, &entry));
    EXPECT_TRUE(zq::IsSafeName(entry.entry.name, entry.entry.name_length)) << entry.entry.name;
    data += entry.entry.size;
    names += entry.entry.name_length + 1 + zq::kSizeFieldSize;
  }
  EXPECT_EQ(data + names + zq::kCountSize, 1696000);
  EXPECT_EQ(names + zq::kCountSize, 1373);

  size = -1;
  EXPECT_EQ(zq::OpenResource(102, size), nullptr);
  EXPECT_EQ(size, -1);
}

}  // namespace
