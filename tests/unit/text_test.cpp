#include <gtest/gtest.h>

#include "common/text.h"

TEST(Smoke, Converts) { EXPECT_EQ(toUtf16("a").value(), L"a"); }
