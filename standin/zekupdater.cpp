// Stand-in for the product's updater. Each start appends one line to
// "zekupdater-starts.log" beside the executable:
//   <command line> TAB <working folder> TAB <zekupdater.l4j.ini beside it, as hex, or "-">
//   TAB <the parent process's executable name, or "-" when it has ended and
//        nothing holds it open any more>
// all as UTF-8, so that a test can tell exactly how it was started and by whom.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring besideMe(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L'\\') + 1);
    return path + name;
}

std::string iniAsHex() {
    const HANDLE file = CreateFileW(besideMe(L"zekupdater.l4j.ini").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "-";
    std::string hex;
    unsigned char buffer[512];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; ++i) {
            hex += "0123456789abcdef"[buffer[i] >> 4];
            hex += "0123456789abcdef"[buffer[i] & 15];
        }
    }
    CloseHandle(file);
    return hex;
}

std::string fileNameOf(const std::wstring& path) { return utf8(path.substr(path.find_last_of(L'\\') + 1).c_str()); }

// The executable of a process that has ended, while another process (the
// test that started it, say) still holds it open.
std::string endedProcessName(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return "-";
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    const BOOL known = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    return known ? fileNameOf(std::wstring(image, size)) : "-";
}

// The executable file name of the process that started this one. A program
// that starts this one and ends at once is gone from the snapshot already.
std::string parentName() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return "-";
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    }
    std::string name = "-";
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent != 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent) name = utf8(entry.szExeFile);
    }
    CloseHandle(snapshot);
    return name == "-" && parent != 0 ? endedProcessName(parent) : name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t folder[MAX_PATH];
    const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string line = utf8(GetCommandLineW()) + "\t" +
                             (folderLength ? utf8(folder) : std::string()) + "\t" + iniAsHex() + "\t" +
                             parentName() + "\r\n";

    const HANDLE log = CreateFileW(besideMe(L"zekupdater-starts.log").c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
    return 0;
}
