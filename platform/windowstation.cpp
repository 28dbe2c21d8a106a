#include "platform/windowstation.h"

#include "platform/systemlibrary.h"
#include "platform/unique.h"

namespace {

struct WindowStationCalls {
    SystemLibrary user32{L"user32.dll"};
    decltype(&::GetProcessWindowStation) processStation =
        user32.function<decltype(&::GetProcessWindowStation)>("GetProcessWindowStation");
    decltype(&::GetThreadDesktop) threadDesktop = user32.function<decltype(&::GetThreadDesktop)>("GetThreadDesktop");
    decltype(&::OpenInputDesktop) openInputDesktop =
        user32.function<decltype(&::OpenInputDesktop)>("OpenInputDesktop");
    decltype(&::CloseDesktop) closeDesktop = user32.function<decltype(&::CloseDesktop)>("CloseDesktop");
    decltype(&::GetUserObjectInformationW) objectInformation =
        user32.function<decltype(&::GetUserObjectInformationW)>("GetUserObjectInformationW");
};

const WindowStationCalls& windowStationCalls() {
    static const WindowStationCalls calls;
    return calls;
}

BOOL closeDesktop(HDESK desktop) { return windowStationCalls().closeDesktop(desktop); }

using OpenedDesktop = Unique<HDESK, &closeDesktop>;

std::optional<std::wstring> objectName(HANDLE object) {
    const auto information = windowStationCalls().objectInformation;
    if (information == nullptr || object == nullptr) return std::nullopt;
    // Desktop names are short; one that does not fit is no name the run knows.
    wchar_t name[256];
    DWORD needed = 0;
    if (!information(object, UOI_NAME, name, sizeof(name), &needed)) return std::nullopt;
    name[255] = L'\0';
    return std::wstring(name);
}

}  // namespace

bool windowStationIsVisible(HWINSTA station) {
    const auto information = windowStationCalls().objectInformation;
    if (information == nullptr || station == nullptr) return false;
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!information(station, UOI_FLAGS, &flags, sizeof(flags), &needed)) return false;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool processWindowStationIsVisible() {
    const auto processStation = windowStationCalls().processStation;
    // The process's own station: not to be closed.
    return processStation != nullptr && windowStationIsVisible(processStation());
}

std::optional<std::wstring> threadDesktopName() {
    const auto threadDesktop = windowStationCalls().threadDesktop;
    if (threadDesktop == nullptr) return std::nullopt;
    // The thread's own desktop: not to be closed.
    return objectName(threadDesktop(GetCurrentThreadId()));
}

std::optional<std::wstring> inputDesktopName() {
    const WindowStationCalls& calls = windowStationCalls();
    if (calls.openInputDesktop == nullptr || calls.closeDesktop == nullptr) return std::nullopt;
    const OpenedDesktop input(calls.openInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
    return objectName(input.get());
}

std::optional<DWORD> processSessionId() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
    return session;
}
