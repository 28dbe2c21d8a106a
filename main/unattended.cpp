#include "main/unattended.h"

#include "platform/sessionuser.h"
#include "platform/textcompare.h"
#include "platform/windowstation.h"

namespace {

bool& unattended() {
    static bool recognised = false;
    return recognised;
}

}  // namespace

bool isUnattended(const RunPlace& place) {
    if (!place.stationVisible || place.session == 0u || !place.desktop) return true;
    if (sameIgnoringCase(*place.desktop, L"Winlogon")) return true;
    const bool inputDesktop = place.inputDesktop && sameIgnoringCase(*place.desktop, *place.inputDesktop);
    return !inputDesktop && !sameIgnoringCase(*place.desktop, L"Default");
}

void recogniseUnattendedRun() {
    unattended() = isUnattended({processWindowStationIsVisible(), processSessionId(), threadDesktopName(),
                                 inputDesktopName()});
}

bool someoneIsSignedIn() {
    const auto session = processSessionId();
    if (session && someoneSignedInAt(*session)) return true;
    // 0xFFFFFFFF while the console's session is being attached or detached.
    const DWORD console = WTSGetActiveConsoleSessionId();
    return console != 0xFFFFFFFF && someoneSignedInAt(console);
}

bool unattendedRun() { return unattended(); }
