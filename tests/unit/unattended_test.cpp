// Which runs count as unattended, and what the window station and desktop
// tell of that. Under Wine every process is in session 1, so the session's
// part of the decision is seen only here.
#include "main/unattended.h"

#include <gtest/gtest.h>

#include "platform/handle.h"
#include "platform/windowstation.h"

namespace {

struct Place {
    const char* what;
    RunPlace place;
    bool unattended;
};

TEST(UnattendedRun, IsOneUnlessOnTheDesktopThatUsersSee) {
    const std::optional<std::wstring> none;
    const Place places[] = {
        {"a signed-in user's desktop", {true, 1u, L"Default", L"Default"}, false},
        {"another user's, through Remote Desktop", {true, 2u, L"Default", L"Default"}, false},
        {"a session that cannot be told", {true, std::nullopt, L"Default", L"Default"}, false},
        {"the Default desktop while the input desktop cannot be opened", {true, 1u, L"Default", none}, false},
        {"the Default desktop, named in other letter case", {true, 1u, L"DEFAULT", L"Winlogon"}, false},
        {"a desktop of its own that gets the input", {true, 1u, L"Kiosk", L"kiosk"}, false},
        {"a desktop of its own that no one switched to", {true, 1u, L"Packaging", L"Default"}, true},
        {"a desktop of its own while the input desktop cannot be opened", {true, 1u, L"Packaging", none}, true},
        {"the sign-in screen's desktop", {true, 1u, L"Winlogon", L"Winlogon"}, true},
        {"the sign-in screen's desktop, named in other letter case", {true, 1u, L"winlogon", L"winlogon"}, true},
        {"a desktop whose name cannot be read", {true, 1u, none, L"Default"}, true},
        {"a window station of its own in the user's session", {false, 1u, L"Default", L"Default"}, true},
        {"session 0, where services run", {true, 0u, L"Default", L"Default"}, true},
        {"SYSTEM's, as a management agent starts it", {false, 0u, L"Default", none}, true},
    };
    for (const Place& place : places) {
        EXPECT_EQ(isUnattended(place.place), place.unattended) << place.what;
    }
}

TEST(WindowStation, IsVisibleOnlyWhenItsFlagsSaySo) {
    EXPECT_TRUE(processWindowStationIsVisible()) << "the test runs on the interactive window station";

    const HWINSTA unseen = CreateWindowStationW(nullptr, 0, WINSTA_READATTRIBUTES, nullptr);
    ASSERT_NE(unseen, nullptr);
    EXPECT_FALSE(windowStationIsVisible(unseen));
    CloseWindowStation(unseen);

    // A handle whose flags cannot be read: no one can be told to see it.
    const UniqueHandle notAStation(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(notAStation.valid());
    EXPECT_FALSE(windowStationIsVisible(static_cast<HWINSTA>(notAStation.get())));
    EXPECT_FALSE(windowStationIsVisible(nullptr));
}

TEST(Desktop, OfTheTestIsTheInputDesktopNamedDefault) {
    EXPECT_EQ(threadDesktopName(), std::optional<std::wstring>(L"Default"));
    EXPECT_EQ(inputDesktopName(), std::optional<std::wstring>(L"Default"));
}

}  // namespace
