/*
 * Gives each end-to-end test a machine without the product and helps it check what a run left
 * behind. SetUp and TearDown both call removeProduct, which deletes the registry entries first and
 * then the folder. SetUp also records the current folder, which TearDown restores, and the staging
 * names already present, which stagedCopies subtracts from what it finds later. The free functions
 * keep no state.
 */
#include "setuprun.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "common/text.h"
#include "support/processes.h"

const std::string kProductFolder = "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2";

namespace {

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kProductEntries[] = {L"ZEKFirmwareUpdateToolStandIn_is1", L"ZEKFirmwareUpdateToolFake_is1"};

// A stand-in updater that has just written its record may still be running;
// its folder goes once it has ended.
void removeProduct() {
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, &uninstall) == ERROR_SUCCESS) {
        // Takes the entry's key along with its subkeys; the result is ignored because an entry may
        // not exist.
        for (const wchar_t* entry : kProductEntries) RegDeleteTreeW(uninstall, entry);
        RegCloseKey(uninstall);
    }
    // Pauses 50 ms between at most 100 tries, so about five seconds in all, and reports nothing on
    // giving up: SetUp checks the folder itself.
    for (int i = 0; i < 100 && fileExists(kProductFolder); ++i) {
        removeTree(kProductFolder);
        if (fileExists(kProductFolder)) Sleep(50);
    }
}

}  // namespace

std::string windowsTempFolderOfTest() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    // A buffer that is too small makes the call return the size it needs, so such a length counts
    // as 0 and the view stays inside the buffer.
    return toUtf8(std::wstring_view(folder, length < MAX_PATH ? length : 0)) + "\\Temp";
}

std::string finalFolderPath(const std::string& folder) {
    // CreateFileW opens a folder only with backup semantics; full sharing lets it succeed while
    // others hold the folder open.
    const HANDLE opened = CreateFileW(toUtf16(folder)->c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return folder;
    wchar_t final[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(opened, final, MAX_PATH, VOLUME_NAME_DOS);
    CloseHandle(opened);
    // 0 means failure, and MAX_PATH or more is the size needed, with no usable path in the buffer.
    if (length == 0 || length >= MAX_PATH) return folder;
    const std::string path = toUtf8(std::wstring_view(final, length));
    // Drops the four-character prefix: \\?\C:\windows becomes C:\windows.
    return path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path;
}

std::vector<std::string> commandLineArguments(const std::string& commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(toUtf16(commandLine).value_or(L"").c_str(), &count);
    std::vector<std::string> parsed;
    for (int i = 0; i < count; ++i) parsed.push_back(toUtf8(arguments[i]));
    // The pointers and their strings are one block, so a single call frees them, after the copies
    // are made.
    LocalFree(arguments);
    return parsed;
}

std::string asHex(const std::string& bytes) {
    std::string hex;
    // Unsigned, so that bytes from 0x80 up give an index from 0 to 15: 0xAF becomes "af".
    for (const unsigned char byte : bytes) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}

void SetupRun::SetUp() {
    // Started by the installer's window instead, Wine's desktop process would
    // hold the installer's output, and the setup program would wait for it.
    const std::string processes = runningProcesses();
    ASSERT_NE(processes.find("  explorer.exe "), std::string::npos)
        << "Wine's desktop process is not running (the test fixture keeps it up); running:\n"
        << processes;
    removeProduct();
    ASSERT_FALSE(fileExists(kProductFolder)) << "cannot remove " << kProductFolder;
    wchar_t current[MAX_PATH];
    // The call that gives the length also fills the buffer, before assign reads it.
    previousFolder_.assign(current, GetCurrentDirectoryW(MAX_PATH, current));
    stagedBefore_ = matchingNames(windowsTemp, "zek22_*");
    // The setup program starts in this folder.
    ASSERT_TRUE(SetCurrentDirectoryW(toUtf16(work.path())->c_str()));
}

void SetupRun::TearDown() {
    // Windows keeps a process's current folder open, so the work folder could not be deleted while
    // the test still stood in it.
    SetCurrentDirectoryW(previousFolder_.c_str());
    removeProduct();
}

std::vector<std::string> SetupRun::stagedCopies() const {
    std::vector<std::string> made;
    for (const std::string& name : matchingNames(windowsTemp, "zek22_*")) {
        if (std::find(stagedBefore_.begin(), stagedBefore_.end(), name) == stagedBefore_.end()) made.push_back(name);
    }
    return made;
}
