#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "support/handlecount.h"

// A test that must end with exactly the kernel handles it began with: every
// function under test releases what it acquired, on every way out.
class HandleNeutralTest : public ::testing::Test {
protected:
    void SetUp() override { handlesBefore_ = openHandleCount(); }
    void TearDown() override {
        // Reporting a program's first failure opens handles of its own.
        if (HasFailure()) return;
        EXPECT_EQ(openHandleCount(), handlesBefore_)
            << "the test ended with a different number of open handles";
    }

private:
    std::size_t handlesBefore_ = 0;
};
