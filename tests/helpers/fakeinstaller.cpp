// A stand-in for the inner installer that the end-to-end tests embed instead
// of a real one. What it does is set by ZEK_FAKE_INSTALLER:
//   exit:N         end with exit code N, writing nothing
//   probe:FILE     try to change its own staged file the way another process
//                  could, write the outcomes, its command line, its TMP and
//                  TEMP, its current folder, its own folder's Unix mode, the
//                  outcome of renaming that folder and its entries to FILE and a copy of the staged file to
//                  FILE.copy, then end with exit code 0
//   await:FILE|GO  write its process id to FILE.started, wait (a minute at
//                  most) until the file GO exists, unpack a second stage into
//                  its TMP (is-FAKE1.tmp\setup.tmp) as an Inno Setup
//                  installer does, then write "second-stage=" and that
//                  file's final path and what probe:FILE writes to FILE, and
//                  end with exit code 0
//   register:FOLDER
//                  create FOLDER and register the product's uninstall entry
//                  "ZEKFirmwareUpdateToolFake_is1" with FOLDER as its install
//                  location (with a trailing backslash, as Inno Setup writes
//                  it), install no updater, end with exit code 0
//   install:FOLDER|UPDATER
//                  as register:FOLDER, and copy the file UPDATER into FOLDER
//                  as zekupdater.exe
//   hold:MS|HOLDER open its own staged file without delete sharing, as a
//                  virus scanner does, hand that handle alone to HOLDER (a
//                  copy of this program, started as "HOLDER --hold MS"), which
//                  keeps it open for MS milliseconds after this one has
//                  ended, and end with exit code 3
//   fill:FOLDER|UPDATER
//                  as install:FOLDER|UPDATER, then fill the disk that FOLDER is
//                  on; the updater's start log is begun first, so that the
//                  room left in its first block still takes the updater's records
//   flood:N        write N numbered lines of 100 characters to its output
//                  ("line 1 ", dots, CR LF; see floodLine), then end with
//                  exit code 3
//   lines:N        write N short lines ("line 1", CR LF, ...), then end with
//                  exit code 3
//   progress:N     write N progress items that end in a lone carriage
//                  return ("12%", CR), then "the last line", then end with
//                  exit code 3
//   word:N         write "a ", then a word of N letters (a to z in turn), then
//                  " the end", then end with exit code 3
//   nul            write "before", a NUL byte and "after", then end with
//                  exit code 3
//   utf16          write the line of kUtf16Line as UTF-16LE, as a helper
//                  that writes wide characters does (a NUL byte after each
//                  ASCII letter), then end with exit code 3
//   utf16bom       write the byte order mark FF FE and kUtf16BomLine as
//                  UTF-16LE, then end with exit code 3
//   escapes        write kEscapesLine (a window title, colours, a right-to-
//                  left override and a bell), then end with exit code 3
//   nuls:N         write "first line", CR LF, N NUL bytes and "last line",
//                  then end with exit code 3
//   table:N        write a table of N rows of four tab-separated columns
//                  (file, version, size, state; CR LF between rows), the
//                  last row's state "the last row", then end with exit code 3
//   tabs:N         write one line of N cells, each "cell" and a tab, then
//                  "the end", then end with exit code 3
//   chatty:MIB|FOLDER|UPDATER
//                  as install:FOLDER|UPDATER, then write MIB mebibytes of
//                  output and end with exit code 0
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/unixlink.h"

namespace {

// The error code of each attempt, 0 when the attempt succeeded.
std::string probeOwnFile() {
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));

    std::string report;
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    report += "open-for-writing=" + std::to_string(writer == INVALID_HANDLE_VALUE ? GetLastError() : 0) + "\n";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    const std::wstring moved = path + L".moved";
    const BOOL renamed = MoveFileW(path.c_str(), moved.c_str());
    report += "rename=" + std::to_string(renamed ? 0 : GetLastError()) + "\n";
    if (renamed) MoveFileW(moved.c_str(), path.c_str());

    const BOOL deleted = DeleteFileW(path.c_str());
    report += "delete=" + std::to_string(deleted ? 0 : GetLastError()) + "\n";
    report += "path=" + toUtf8(path) + "\n";
    report += "commandline=" + toUtf8(GetCommandLineW()) + "\n";
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
        wchar_t value[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
        report += toUtf8(name) + "=" + (length < MAX_PATH ? toUtf8(std::wstring_view(value, length)) : "") + "\n";
    }
    wchar_t current[MAX_PATH];
    report += "current=" + toUtf8(std::wstring_view(current, GetCurrentDirectoryW(MAX_PATH, current))) + "\n";
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    report += "folder-mode=" + std::to_string(unixMode(toUtf8(folder))) + "\n";
    const BOOL folderMoved = MoveFileW(folder.c_str(), (folder + L".moved").c_str());
    report += "folder-rename=" + std::to_string(folderMoved ? 0 : GetLastError()) + "\n";
    if (folderMoved) MoveFileW((folder + L".moved").c_str(), folder.c_str());
    report += "folder-entries=";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") report += toUtf8(name) + " ";
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    report += "\n";
    return report;
}

constexpr const wchar_t* kEntry =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEKFirmwareUpdateToolFake_is1";

bool setString(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Creates the folder (given with a trailing backslash) and the folders above it.
bool createFolders(const std::wstring& folder) {
    for (std::size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        if (!CreateDirectoryW(folder.substr(0, at).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    return true;
}

std::wstring withTrailingBackslash(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

int registerProduct(const std::wstring& folder) {
    const std::wstring location = withTrailingBackslash(folder);
    if (!createFolders(location)) return 3;
    HKEY entry = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEntry, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr) !=
        ERROR_SUCCESS) {
        return 4;
    }
    const bool written = setString(entry, L"DisplayName", L"ZEK Firmware Update Tool 2.2.0 (fake)") &&
                         setString(entry, L"InstallLocation", location);
    RegCloseKey(entry);
    return written ? 0 : 4;
}

int installUpdater(const std::wstring& folderAndUpdater) {
    const std::size_t bar = folderAndUpdater.find(L'|');
    if (bar == std::wstring::npos) return 99;
    const std::wstring folder = folderAndUpdater.substr(0, bar);
    if (const int registered = registerProduct(folder)) return registered;
    const std::wstring updater = withTrailingBackslash(folder) + L"zekupdater.exe";
    return CopyFileW(folderAndUpdater.substr(bar + 1).c_str(), updater.c_str(), FALSE) ? 0 : 5;
}

// Starts `holder` with `file` as the only handle it inherits: not the
// output pipe, which the setup program reads until every holder closes it.
bool startHolder(const std::wstring& holder, const std::wstring& milliseconds, HANDLE file) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    const bool listed =
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &file, sizeof(file), nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = list;
    std::wstring commandLine = L"\"" + holder + L"\" --hold " + milliseconds;
    PROCESS_INFORMATION started{};
    const bool ran = listed && CreateProcessW(holder.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                              EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                              &startup.StartupInfo, &started);
    DeleteProcThreadAttributeList(list);
    if (!ran) return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

int handOverOwnFile(const std::wstring& millisecondsAndHolder) {
    const std::size_t bar = millisecondsAndHolder.find(L'|');
    if (bar == std::wstring::npos) return 99;
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 6;
    const bool handed = startHolder(millisecondsAndHolder.substr(bar + 1), millisecondsAndHolder.substr(0, bar), file);
    CloseHandle(file);
    return handed ? 3 : 7;
}

bool writeNewFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return CloseHandle(file) && wrote && written == bytes.size();
}

int installOntoFullDisk(const std::wstring& folderAndUpdater) {
    if (const int installed = installUpdater(folderAndUpdater)) return installed;
    const std::wstring folder = withTrailingBackslash(folderAndUpdater.substr(0, folderAndUpdater.find(L'|')));
    // An empty line, which is no start record.
    if (!writeNewFile(folder + L"zekupdater-starts.log", "\r\n")) return 6;

    const HANDLE filler = CreateFileW((folder + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (filler == INVALID_HANDLE_VALUE) return 7;
    static const char zeros[64 << 10] = {};
    // Ever smaller pieces, down to one byte, until not even that fits.
    for (DWORD piece = sizeof(zeros); piece > 0; piece /= 2) {
        DWORD written = 0;
        while (WriteFile(filler, zeros, piece, &written, nullptr) && written == piece) {
        }
    }
    const DWORD full = GetLastError();
    CloseHandle(filler);
    return full == ERROR_DISK_FULL ? 0 : 8;
}

// Line `number` of the flood: "line <number> " filled up with dots to 100
// characters. The end-to-end tests build the same lines.
std::string floodLine(unsigned long number) {
    std::string line = "line " + std::to_string(number) + " ";
    line.resize(100, '.');
    return line + "\r\n";
}

int writeFlood(unsigned long lines) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string chunk;
    for (unsigned long number = 1; number <= lines; ++number) {
        chunk += floodLine(number);
        if (chunk.size() >= 65536 || number == lines) {
            DWORD written = 0;
            if (!WriteFile(output, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) return 98;
            chunk.clear();
        }
    }
    return 3;
}

bool writeOutput(const std::string& text) {
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                     nullptr) &&
           written == text.size();
}

int writeShortLines(unsigned long lines) {
    std::string text;
    for (unsigned long number = 1; number <= lines; ++number) {
        text += "line " + std::to_string(number) + (number < lines ? "\r\n" : "");
    }
    return writeOutput(text) ? 3 : 98;
}

int writeProgress(unsigned long items) {
    std::string text;
    for (unsigned long item = 0; item < items; ++item) text += "12%\r";
    return writeOutput(text + "the last line") ? 3 : 98;
}

int writeLongWord(unsigned long length) {
    std::string word;
    for (unsigned long at = 0; at < length; ++at) word += static_cast<char>('a' + at % 26);
    return writeOutput("a " + word + " the end") ? 3 : 98;
}

// The end-to-end tests look for the same line.
constexpr const wchar_t* kUtf16Line = L"Cannot replace zekupdater.exe: the file is in use.";

constexpr const wchar_t* kUtf16BomLine = L"\u65E5\u672C \U0001F642 zekupdater.exe";
constexpr const char* kEscapesLine =
    "\x1B]0;ZEK setup\x07\x1B[1;31mError:\x1B[0m cannot replace \u202Eexe.updater\x07\r\n";

int writeUtf16Line(const std::string& before, const std::wstring& line) {
    std::string bytes = before;
    for (const wchar_t unit : line) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return writeOutput(bytes) ? 3 : 98;
}

int writeTable(unsigned long rows) {
    std::string text;
    for (unsigned long row = 1; row <= rows; ++row) {
        text += "file" + std::to_string(row) + ".dll\t2.2.0." + std::to_string(row) + "\t" +
                std::to_string(row * 1024) + " bytes\t" + (row < rows ? "installed\r\n" : "the last row");
    }
    return writeOutput(text) ? 3 : 98;
}

int writeTabbedLine(unsigned long cells) {
    std::string text;
    for (unsigned long cell = 0; cell < cells; ++cell) text += "cell\t";
    return writeOutput(text + "the end") ? 3 : 98;
}

int installAndTalk(const std::wstring& mebibytesFolderAndUpdater) {
    const std::size_t bar = mebibytesFolderAndUpdater.find(L'|');
    if (bar == std::wstring::npos) return 99;
    if (const int installed = installUpdater(mebibytesFolderAndUpdater.substr(bar + 1))) return installed;
    const std::string chunk(1 << 20, 'o');
    for (unsigned long left = std::wcstoul(mebibytesFolderAndUpdater.c_str(), nullptr, 10); left > 0; --left) {
        if (!writeOutput(chunk)) return 98;
    }
    return 0;
}

int writeProbe(const std::wstring& reportFile, const std::string& before = {}) {
    const std::string report = before + probeOwnFile();
    wchar_t self[MAX_PATH];
    const std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    CopyFileW(path.c_str(), (reportFile + L".copy").c_str(), FALSE);
    const HANDLE out = CreateFileW(reportFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(out);
    return 0;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// await:FILE|GO: says that it runs, waits for GO, unpacks its second stage
// into its TMP as an Inno Setup installer does, and probes.
int awaitThenProbe(const std::wstring& arguments) {
    const std::size_t bar = arguments.find(L'|');
    if (bar == std::wstring::npos) return 2;
    const std::wstring reportFile = arguments.substr(0, bar);
    const std::wstring go = arguments.substr(bar + 1);
    const std::string started = std::to_string(GetCurrentProcessId());
    const HANDLE marker =
        CreateFileW((reportFile + L".started").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(marker, started.data(), static_cast<DWORD>(started.size()), &written, nullptr);
    CloseHandle(marker);
    for (int waited = 0; waited < 60000 && !exists(go); waited += 20) Sleep(20);

    wchar_t temp[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TMP", temp, MAX_PATH);
    const std::wstring stage = std::wstring(temp, length < MAX_PATH ? length : 0) + L"\\is-FAKE1.tmp";
    CreateDirectoryW(stage.c_str(), nullptr);
    const HANDLE second = CreateFileW((stage + L"\\setup.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      0, nullptr);
    std::string reached;
    if (second != INVALID_HANDLE_VALUE) {
        wchar_t final[MAX_PATH];
        const DWORD finalLength = GetFinalPathNameByHandleW(second, final, MAX_PATH, VOLUME_NAME_DOS);
        reached = toUtf8(std::wstring_view(final, finalLength < MAX_PATH ? finalLength : 0));
        WriteFile(second, "MZ", 2, &written, nullptr);
        CloseHandle(second);
    }
    return writeProbe(reportFile, "second-stage=" + reached + "\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--hold") {
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        return 0;
    }

    wchar_t mode[1024];
    const DWORD length = GetEnvironmentVariableW(L"ZEK_FAKE_INSTALLER", mode, 1024);
    const std::wstring behaviour(mode, length < 1024 ? length : 0);
    if (behaviour.rfind(L"exit:", 0) == 0) return static_cast<int>(std::wcstoul(behaviour.c_str() + 5, nullptr, 10));
    if (behaviour.rfind(L"probe:", 0) == 0) return writeProbe(behaviour.substr(6));
    if (behaviour.rfind(L"await:", 0) == 0) return awaitThenProbe(behaviour.substr(6));
    if (behaviour.rfind(L"register:", 0) == 0) return registerProduct(behaviour.substr(9));
    if (behaviour.rfind(L"install:", 0) == 0) return installUpdater(behaviour.substr(8));
    if (behaviour.rfind(L"hold:", 0) == 0) return handOverOwnFile(behaviour.substr(5));
    if (behaviour.rfind(L"fill:", 0) == 0) return installOntoFullDisk(behaviour.substr(5));
    if (behaviour.rfind(L"flood:", 0) == 0) return writeFlood(std::wcstoul(behaviour.c_str() + 6, nullptr, 10));
    if (behaviour.rfind(L"lines:", 0) == 0) return writeShortLines(std::wcstoul(behaviour.c_str() + 6, nullptr, 10));
    if (behaviour.rfind(L"progress:", 0) == 0) return writeProgress(std::wcstoul(behaviour.c_str() + 9, nullptr, 10));
    if (behaviour.rfind(L"word:", 0) == 0) return writeLongWord(std::wcstoul(behaviour.c_str() + 5, nullptr, 10));
    if (behaviour == L"nul") return writeOutput(std::string("before\0after", 12)) ? 3 : 98;
    if (behaviour == L"utf16") return writeUtf16Line("", kUtf16Line);
    if (behaviour == L"utf16bom") return writeUtf16Line("\xFF\xFE", kUtf16BomLine);
    if (behaviour == L"escapes") return writeOutput(kEscapesLine) ? 3 : 98;
    if (behaviour.rfind(L"nuls:", 0) == 0) {
        const std::string nuls(std::wcstoul(behaviour.c_str() + 5, nullptr, 10), '\0');
        return writeOutput("first line\r\n" + nuls + "last line") ? 3 : 98;
    }
    if (behaviour.rfind(L"table:", 0) == 0) return writeTable(std::wcstoul(behaviour.c_str() + 6, nullptr, 10));
    if (behaviour.rfind(L"tabs:", 0) == 0) return writeTabbedLine(std::wcstoul(behaviour.c_str() + 5, nullptr, 10));
    if (behaviour.rfind(L"chatty:", 0) == 0) return installAndTalk(behaviour.substr(7));
    return 99;
}
