// The handle count that the other tests rely on really follows open handles.
#include "support/handlecount.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/handle.h"

TEST(HandleCount, RisesByOneForAnOpenEventAndFallsBackWhenItIsClosed) {
    const std::size_t before = openHandleCount();
    ASSERT_GT(before, 0u);
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    EXPECT_EQ(openHandleCount(), before + 1);
    event.reset();
    EXPECT_EQ(openHandleCount(), before);
}
