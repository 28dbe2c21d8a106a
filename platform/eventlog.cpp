#include "platform/eventlog.h"

#include "platform/systemlibrary.h"
#include "platform/systemtext.h"
#include "platform/unique.h"

namespace {

// Loaded once and kept for the life of the process, so that no event source
// handle can outlive the library that closes it.
struct EventLogCalls {
    SystemLibrary advapi32{L"advapi32.dll"};
    decltype(&::RegisterEventSourceW) registerSource =
        advapi32.function<decltype(&::RegisterEventSourceW)>("RegisterEventSourceW");
    decltype(&::ReportEventW) report = advapi32.function<decltype(&::ReportEventW)>("ReportEventW");
    decltype(&::DeregisterEventSource) deregisterSource =
        advapi32.function<decltype(&::DeregisterEventSource)>("DeregisterEventSource");

    bool loaded() const { return registerSource != nullptr && report != nullptr && deregisterSource != nullptr; }
};

const EventLogCalls& eventLogCalls() {
    static const EventLogCalls calls;
    return calls;
}

BOOL deregisterEventSource(HANDLE source) { return eventLogCalls().deregisterSource(source); }

using EventSource = Unique<HANDLE, &deregisterEventSource>;

Error eventLogError(DWORD code) { return systemError("write event to", "the Application event log", code); }

}  // namespace

Status reportEvent(const wchar_t* source, WORD type, DWORD eventId, const wchar_t* text) {
    const EventLogCalls& calls = eventLogCalls();
    if (!calls.loaded()) return eventLogError(ERROR_PROC_NOT_FOUND);
    const EventSource eventSource(calls.registerSource(nullptr, source));
    if (!eventSource.valid()) return eventLogError(GetLastError());
    LPCWSTR strings[] = {text};
    if (!calls.report(eventSource.get(), type, 0, eventId, nullptr, 1, 0, strings, nullptr)) {
        return eventLogError(GetLastError());
    }
    return std::nullopt;
}
