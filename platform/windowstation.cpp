#include "platform/windowstation.h"

#include "platform/systemlibrary.h"

bool processWindowStationIsVisible() {
    const SystemLibrary user32(L"user32.dll");
    const auto processStation = user32.function<decltype(&::GetProcessWindowStation)>("GetProcessWindowStation");
    const auto objectInformation =
        user32.function<decltype(&::GetUserObjectInformationW)>("GetUserObjectInformationW");
    if (processStation == nullptr || objectInformation == nullptr) return false;
    // The process's own station: not to be closed.
    const HWINSTA station = processStation();
    if (station == nullptr) return false;
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!objectInformation(station, UOI_FLAGS, &flags, sizeof(flags), &needed)) return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::optional<DWORD> processSessionId() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
    return session;
}
