#pragma once

#include <windows.h>

// Writes one event to the Application event log of this computer, with
// `source` as its source and `text` as its one string: RegisterEventSourceW,
// ReportEventW, DeregisterEventSource (advapi32, loaded from the system
// folder). `type` is one of the EVENTLOG_*_TYPE values. No source is
// registered in the registry for it, so the event log shows the text as the
// event's inserted string. Gives ERROR_SUCCESS, or the system error code of
// the call that failed. Allocates nothing, so that a run that memory ran
// out for can still say so.
DWORD reportEvent(const wchar_t* source, WORD type, DWORD eventId, const wchar_t* text);
