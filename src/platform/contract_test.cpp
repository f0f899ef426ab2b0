// The seam's contract, as every host gives it.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

using namespace zq::host;

TEST(Contract, MissingNameIsNone) {
  Stat st;
  EXPECT_EQ(StatOf("zq-contract-no-such-name", &st), kWhyNone);
  EXPECT_EQ(st.type, kTypeNone);
}

}  // namespace
