// The application manifest seen from inside a program that carries it, as
// the setup program does: its description is the error box title, and the
// error box is drawn with version 6 of the common controls. The same program
// built without the manifest runs only WithoutManifest.*, to show that the
// version check tells the two apart.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "common/text.h"
#include "main/errorbox.h"

namespace {

std::string ownManifest() {
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (resource == nullptr) return {};
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, resource));
}

// Version 6 of the common controls is the side-by-side assembly
// Microsoft.Windows.Common-Controls, loaded from the WinSxS folder named after
// the assembly's identity. That name gives its version: Wine's copy of
// version 6 answers DllGetVersion, and its version resource, with 5.81.
constexpr const wchar_t* kCommonControlsAssembly = L"\\x86_microsoft.windows.common-controls_6595b64144ccf1df_";

DWORD commonControlsVersion(HMODULE module) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring lowered(path, length < MAX_PATH ? length : 0);
    CharLowerBuffW(lowered.data(), static_cast<DWORD>(lowered.size()));
    const auto assembly = lowered.find(kCommonControlsAssembly);
    if (assembly != std::wstring::npos) {
        return std::wcstoul(lowered.c_str() + assembly + std::wcslen(kCommonControlsAssembly), nullptr, 10);
    }
    const auto dllGetVersion =
        reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion")));
    DLLVERSIONINFO version{};
    version.cbSize = sizeof(version);
    return dllGetVersion != nullptr && SUCCEEDED(dllGetVersion(&version)) ? version.dwMajorVersion : 0;
}

// The highest major version among the comctl32.dll modules now loaded in
// this process, 0 when none is.
DWORD loadedCommonControlsVersion() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    DWORD highest = 0;
    MODULEENTRY32W module{};
    module.dwSize = sizeof(module);
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
        if (lstrcmpiW(module.szModule, L"comctl32.dll") == 0) {
            const DWORD version = commonControlsVersion(module.hModule);
            if (version > highest) highest = version;
        }
    }
    CloseHandle(snapshot);
    return highest;
}

// Shows the error box; a second thread waits for it, notes the common
// controls loaded while it is up, and presses OK.
DWORD commonControlsVersionWhileErrorBoxIsUp() {
    const std::wstring title = toUtf16(kErrorBoxTitle).value();
    std::atomic<bool> boxReturned{false};
    std::atomic<DWORD> version{0};
    std::atomic<bool> seen{false};
    std::thread watcher([&] {
        while (!boxReturned) {
            const HWND box = FindWindowW(nullptr, title.c_str());
            DWORD owner = 0;
            if (box != nullptr && GetWindowThreadProcessId(box, &owner) && owner == GetCurrentProcessId() &&
                IsWindowVisible(box)) {
                version = loadedCommonControlsVersion();
                seen = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    messageBoxW("Could not stage installer: open C:\\Temp\\zek22_inner_1.exe: denied", MB_OK | MB_ICONERROR);
    boxReturned = true;
    watcher.join();
    EXPECT_TRUE(seen) << "the error box did not come up";
    return version;
}

TEST(ProgramManifest, DescriptionIsTheErrorBoxTitle) {
    const std::string manifest = ownManifest();
    const std::string open = "<description>";
    const auto start = manifest.find(open);
    const auto end = manifest.find("</description>");
    ASSERT_NE(start, std::string::npos) << manifest;
    ASSERT_NE(end, std::string::npos) << manifest;
    EXPECT_EQ(manifest.substr(start + open.size(), end - start - open.size()), kErrorBoxTitle);
}

TEST(ProgramManifest, ErrorBoxIsDrawnWithCommonControls6) {
    EXPECT_EQ(commonControlsVersionWhileErrorBoxIsUp(), 6u);
}

TEST(WithoutManifest, ErrorBoxIsNotDrawnWithCommonControls6) {
    ASSERT_TRUE(ownManifest().empty());
    EXPECT_LT(commonControlsVersionWhileErrorBoxIsUp(), 6u);
}

}  // namespace
