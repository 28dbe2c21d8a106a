#include "main/eventreport.h"

#include <windows.h>

#include "common/text.h"
#include "platform/eventlog.h"
#include "platform/systemtext.h"

namespace {

// The error box's title.
constexpr const wchar_t* kSource = L"ZEK Firmware Update Tool 2.2.1 Setup";

// Without a message file of their own, events show only their text; the
// numbers tell the two kinds apart in a filter.
constexpr DWORD kFailureEvent = 1;
constexpr DWORD kUpdaterNotStartedEvent = 2;

constexpr std::size_t kLongestEventText = 31000;
constexpr const wchar_t* kOutOfMemory = L"The setup ended because memory ran out.";

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void report(WORD type, DWORD eventId, std::string_view text) {
    // Not written is as good as written for the run.
    static_cast<void>(reportEvent(kSource, type, eventId, eventText(text).c_str()));
}

std::string notStartedBecause(const std::string& installFolder, const std::string& reason) {
    return "Installed in " + installFolder + ". The updater was not started because " + reason;
}

}  // namespace

std::wstring eventText(std::string_view text) {
    std::wstring wide = toUtf16(withoutNulCharacters(text)).value_or(std::wstring());
    if (wide.size() <= kLongestEventText) return wide;

    // One unit for the "…"; a cut never parts a surrogate pair.
    std::size_t head = (kLongestEventText - 1) / 2;
    std::size_t tail = kLongestEventText - 1 - head;
    if (isHighSurrogate(wide[head - 1])) --head;
    if (isLowSurrogate(wide[wide.size() - tail])) --tail;
    return wide.substr(0, head) + L"\u2026" + wide.substr(wide.size() - tail);
}

void reportFailureEvent(std::string_view message) { report(EVENTLOG_ERROR_TYPE, kFailureEvent, message); }

static_assert(kNoSignedInUser == ERROR_NO_TOKEN);

std::string updaterNotStartedText(const std::string& installFolder, std::uint32_t tokenError) {
    const std::string reason = tokenError == kNoSignedInUser
                                   ? "no one is signed in at this desktop."
                                   : "the token of the user signed in at this desktop could not be had: " +
                                         systemText(tokenError);
    return notStartedBecause(installFolder, reason);
}

std::string runNotSeenText(const std::string& installFolder) {
    return notStartedBecause(installFolder, "the setup did not run on the desktop that the signed-in user sees.");
}

void reportRunNotSeenEvent(const std::string& installFolder) {
    report(EVENTLOG_INFORMATION_TYPE, kUpdaterNotStartedEvent, runNotSeenText(installFolder));
}

void reportUpdaterNotStartedEvent(const std::string& installFolder, std::uint32_t tokenError) {
    report(EVENTLOG_INFORMATION_TYPE, kUpdaterNotStartedEvent, updaterNotStartedText(installFolder, tokenError));
}

void reportOutOfMemoryEvent() {
    static_cast<void>(reportEvent(kSource, EVENTLOG_ERROR_TYPE, kFailureEvent, kOutOfMemory));
}
