// Which runs count as unattended. Under Wine every process is in session 1,
// so the session's part of the decision is seen only here.
#include "main/unattended.h"

#include <gtest/gtest.h>

namespace {

struct Place {
    bool stationVisible;
    std::optional<DWORD> session;
    bool unattended;
};

TEST(UnattendedRun, IsOneOnAnUnseenWindowStationOrInSessionZero) {
    const Place places[] = {
        {true, 1u, false},            // a signed-in user's desktop
        {true, 2u, false},            // another user's, through Remote Desktop
        {true, std::nullopt, false},  // a session that cannot be told
        {false, 1u, true},            // a window station of its own in the user's session
        {true, 0u, true},             // session 0, where services run
        {false, 0u, true},            // SYSTEM's, as a management agent starts it
    };
    for (const Place& place : places) {
        EXPECT_EQ(isUnattended(place.stationVisible, place.session), place.unattended)
            << "visible " << place.stationVisible << ", session "
            << (place.session ? std::to_string(*place.session) : "unknown");
    }
}

}  // namespace
