#include "main/unattended.h"

#include "platform/windowstation.h"

namespace {

bool& unattended() {
    static bool recognised = false;
    return recognised;
}

}  // namespace

bool isUnattended(bool windowStationVisible, std::optional<DWORD> sessionId) {
    return !windowStationVisible || sessionId == 0u;
}

void recogniseUnattendedRun() { unattended() = isUnattended(processWindowStationIsVisible(), processSessionId()); }

bool unattendedRun() { return unattended(); }
