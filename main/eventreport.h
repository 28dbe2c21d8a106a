#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What an unattended run leaves in the Application event log instead of the
// error box, with the box's title as the event's source. Whether an event
// could be written does not change the run's outcome.

// ERROR_NO_TOKEN, what WTSQueryUserToken gives when no one is signed in.
constexpr std::uint32_t kNoSignedInUser = 1008;

// The product is installed in `installFolder`, and the updater was not
// started because no one is signed in at this desktop (`tokenError` is
// kNoSignedInUser), or because the signed-in user's token could not be had,
// with the system's text for `tokenError`.
std::string updaterNotStartedText(const std::string& installFolder, std::uint32_t tokenError);

// The product is installed in `installFolder`, and the updater was not
// started because the run is not on the desktop that the signed-in user sees
// (a desktop of its own, a window station no one sees, session 0 beside the
// user's session).
std::string runNotSeenText(const std::string& installFolder);

// One error event with `message`, the text the error box would show.
void reportFailureEvent(std::string_view message);

// One information event with updaterNotStartedText.
void reportUpdaterNotStartedEvent(const std::string& installFolder, std::uint32_t tokenError = kNoSignedInUser);

// One information event with runNotSeenText.
void reportRunNotSeenEvent(const std::string& installFolder);

// One error event with a fixed text: the run ended because memory ran out.
// Allocates nothing.
void reportOutOfMemoryEvent();

// The string an event carries for `text`: without NUL characters, which
// would end it early, and at most 31,000 UTF-16 units long, below what
// ReportEventW takes (31,839); a longer text keeps its beginning, where
// the reason is, and its end, joined by "…".
std::wstring eventText(std::string_view text);
