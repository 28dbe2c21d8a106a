// Calling, growing the buffer and calling again until the result fits.
#include "common/growingbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A call that writes `text` when it fits with its NUL, and otherwise asks for
// the room counted with or without the NUL, or says nothing of it.
enum class Asks { withNul, withoutNul, nothing };

struct TextCall {
    std::wstring text;
    Asks asks;
    int calls = 0;

    FillOutcome operator()(wchar_t* buffer, std::size_t room) {
        ++calls;
        if (text.size() + 1 <= room) {
            text.copy(buffer, text.size());
            buffer[text.size()] = L'\0';
            return filled(text.size());
        }
        if (asks == Asks::nothing) return tooSmall(0, 234);
        return tooSmall(asks == Asks::withNul ? text.size() + 1 : text.size(), 122);
    }
};

std::wstring grown(TextCall& call, std::size_t firstRoom = 8, std::size_t maxRoom = 1000) {
    const auto buffer = fillGrowing<wchar_t>(firstRoom, maxRoom, std::ref(call));
    EXPECT_TRUE(buffer.ok()) << buffer.failure;
    return std::wstring(buffer.units.begin(), buffer.units.end());
}

TEST(FillGrowing, GivesTheWholeResultWhetherItFitsAtOnceOrNeedsMoreRoom) {
    for (const Asks asks : {Asks::withNul, Asks::withoutNul, Asks::nothing}) {
        // Around the first room of 8: the text of 8 units needs 9 with its NUL.
        for (const std::size_t length : {0u, 6u, 7u, 8u, 9u, 30u, 999u}) {
            SCOPED_TRACE(testing::Message() << "asks " << static_cast<int>(asks) << ", length " << length);
            // Its last unit differs, so that a result that lost it shows.
            TextCall call{std::wstring(length, L'x'), asks};
            if (length > 0) call.text.back() = L'!';

            EXPECT_EQ(grown(call), call.text);
            if (length <= 7) {
                EXPECT_EQ(call.calls, 1);
            }
            if (asks != Asks::nothing) {
                EXPECT_LE(call.calls, 2);
            }
        }
    }
}

// Most text calls: the length without the NUL when it fitted, else the room.
TEST(FillGrowing, ReadsTheLengthOrTheRoomThatACallReturns) {
    EXPECT_EQ(lengthOrNeededRoom(7, 8, 5, 122).kind, FillOutcome::Kind::filled);
    EXPECT_EQ(lengthOrNeededRoom(7, 8, 5, 122).units, 7u);
    // As long as the room: the last unit would be the NUL's.
    EXPECT_EQ(lengthOrNeededRoom(8, 8, 5, 122).kind, FillOutcome::Kind::tooSmall);
    EXPECT_EQ(lengthOrNeededRoom(9, 8, 5, 122).units, 9u);
    EXPECT_EQ(lengthOrNeededRoom(0, 8, 5, 122).kind, FillOutcome::Kind::failed);
    EXPECT_EQ(lengthOrNeededRoom(0, 8, 5, 122).code, 5u);
}

TEST(FillGrowing, FailureOfTheCallEndsItWithTheCallsCode) {
    int calls = 0;
    const auto buffer = fillGrowing<wchar_t>(8, 1000, [&](wchar_t*, std::size_t) {
        ++calls;
        return failedWith(5);
    });

    EXPECT_EQ(buffer.failure, 5u);
    EXPECT_TRUE(buffer.units.empty());
    EXPECT_EQ(calls, 1);
}

// A result that keeps growing, or that the bound cannot hold, is a failure
// after a bounded number of calls, never a part of the result.
TEST(FillGrowing, ResultBeyondTheBoundIsAFailureNotACutResult) {
    for (const Asks asks : {Asks::withNul, Asks::withoutNul, Asks::nothing}) {
        SCOPED_TRACE(static_cast<int>(asks));
        TextCall tooLong{std::wstring(1000, L'x'), asks};  // 1001 units with its NUL
        const auto buffer = fillGrowing<wchar_t>(8, 1000, std::ref(tooLong));
        EXPECT_EQ(buffer.failure, asks == Asks::nothing ? 234u : 122u);
        EXPECT_TRUE(buffer.units.empty());

        TextCall longest{std::wstring(999, L'x'), asks};
        EXPECT_EQ(grown(longest), longest.text);
    }

    std::size_t largest = 0;
    int calls = 0;
    const auto growing = fillGrowing<wchar_t>(8, 1000, [&](wchar_t*, std::size_t room) {
        largest = std::max(largest, room);
        ++calls;
        return tooSmall(room + 1, 122);  // always one more than it was given
    });
    EXPECT_EQ(growing.failure, 122u);
    EXPECT_EQ(largest, 1000u);
    EXPECT_LE(calls, 1000);
}

TEST(FillGrowing, CountBeyondTheRoomIsAFailure) {
    const auto buffer = fillGrowing<unsigned char>(8, 1000, [](unsigned char*, std::size_t room) {
        return filled(room + 1);
    });

    EXPECT_EQ(buffer.failure, kInvalidDataCode);
    EXPECT_TRUE(buffer.units.empty());
}

}  // namespace
