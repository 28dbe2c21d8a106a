// The one owner template: what it closes, when, and what reset() reports.
#include <gtest/gtest.h>

#include <vector>

#include "platform/unique.h"

namespace {

std::vector<int> closed;
bool closeWorks = true;

bool closeNumber(int value) {
    closed.push_back(value);
    return closeWorks;
}
bool positive(int value) { return value > 0; }

using Owned = Unique<int, &closeNumber, &positive>;

class UniqueOwner : public ::testing::Test {
protected:
    void SetUp() override {
        closed.clear();
        closeWorks = true;
    }
};

TEST_F(UniqueOwner, ClosesWhatItHoldsOnceAndNeverWhatHoldsNothing) {
    {
        Owned first(1);
        Owned nothing(-1);
        Owned moved(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_TRUE(moved.valid());
        Owned assigned(2);
        assigned = std::move(moved);  // closes 2, takes 1
        EXPECT_EQ(closed, std::vector<int>{2});
        EXPECT_EQ(assigned.get(), 1);
    }
    EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}

TEST_F(UniqueOwner, ReleaseHandsOverWithoutClosing) {
    Owned owner(3);
    EXPECT_EQ(owner.release(), 3);
    EXPECT_FALSE(owner.valid());
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueOwner, ResetReportsAFailedClose) {
    Owned owner(4);
    closeWorks = false;
    EXPECT_FALSE(owner.reset(5));
    EXPECT_EQ(owner.get(), 5);
    closeWorks = true;
    EXPECT_TRUE(owner.reset());
    EXPECT_TRUE(owner.reset()) << "nothing held, nothing to fail";
    EXPECT_EQ(closed, (std::vector<int>{4, 5}));
}

TEST_F(UniqueOwner, PutClosesTheOldValueBeforeANewOneIsWritten) {
    Owned owner(6);
    *owner.put() = 7;
    EXPECT_EQ(closed, std::vector<int>{6});
    EXPECT_EQ(owner.get(), 7);
}

}  // namespace
