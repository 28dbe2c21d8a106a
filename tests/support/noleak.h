#pragma once

#include <gtest/gtest.h>

#include "support/handlecount.h"

// Runs `call` and checks that it leaves no handle or key of this process open.
// (HandleNeutralTest in support/handleneutral.h checks a whole test instead.)
template <typename Call>
auto withoutLeak(Call call) {
    const std::size_t before = openHandleCount();
    EXPECT_GT(before, 0u) << "the handle table cannot be read";
    auto result = call();
    EXPECT_EQ(openHandleCount(), before) << "a handle or key was left open";
    return result;
}
