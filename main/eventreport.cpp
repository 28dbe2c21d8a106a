#include "main/eventreport.h"

#include <windows.h>

#include "common/text.h"
#include "main/errorbox.h"
#include "platform/eventlog.h"

namespace {

// Without a message file of their own, events show only their text; the
// numbers tell the two kinds apart in a filter.
constexpr DWORD kFailureEvent = 1;
constexpr DWORD kUpdaterNotStartedEvent = 2;

void report(WORD type, DWORD eventId, const std::string& text) {
    const auto source = toUtf16(kErrorBoxTitle);
    const auto wideText = toUtf16(text);
    // An event that cannot be written has nowhere else to go: the exit code
    // still tells the failure.
    static_cast<void>(
        reportEvent(source ? source->c_str() : nullptr, type, eventId, wideText ? wideText->c_str() : L""));
}

}  // namespace

void reportFailureEvent(const std::string& message) { report(EVENTLOG_ERROR_TYPE, kFailureEvent, message); }

void reportUpdaterNotStartedEvent(const std::string& installFolder) {
    report(EVENTLOG_INFORMATION_TYPE, kUpdaterNotStartedEvent,
           "Installed in " + installFolder +
               ". The updater was not started because no one is signed in at this desktop.");
}
