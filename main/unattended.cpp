#include "main/unattended.h"

#include "platform/windowstation.h"

namespace {

bool& unattended() {
    static bool recognised = false;
    return recognised;
}

bool sameName(const std::wstring& one, const std::wstring& other) {
    return CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool isUnattended(const RunPlace& place) {
    if (!place.stationVisible || place.session == 0u || !place.desktop) return true;
    if (sameName(*place.desktop, L"Winlogon")) return true;
    const bool inputDesktop = place.inputDesktop && sameName(*place.desktop, *place.inputDesktop);
    return !inputDesktop && !sameName(*place.desktop, L"Default");
}

void recogniseUnattendedRun() {
    unattended() = isUnattended({processWindowStationIsVisible(), processSessionId(), threadDesktopName(),
                                 inputDesktopName()});
}

bool unattendedRun() { return unattended(); }
