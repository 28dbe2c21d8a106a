#include "support/scratch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "common/text.h"

namespace {

std::wstring wide(const std::string& text) { return toUtf16(text).value_or(std::wstring()); }

std::string baseTemp() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::string folder = toUtf8(std::wstring_view(buffer, length));
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const std::string base = baseTemp();
    for (;;) {
        path_ = base + "\\" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter++);
        if (CreateDirectoryW(wide(path_).c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

ScratchFolder::~ScratchFolder() { removeTree(path_); }

ScopedEnvironment::ScopedEnvironment(const std::string& name, const std::string& value)
    : name_(wide(name)) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name_.c_str(), buffer, 32768);
    hadOld_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_.assign(buffer, length);
    SetEnvironmentVariableW(name_.c_str(), wide(value).c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

std::string readFileBytes(const std::string& path) {
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> matchingNames(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide(folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(toUtf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void removeTree(const std::string& path) {
    const std::wstring widePath = wide(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        for (const std::string& name : matchingNames(path, "*")) {
            if (name != "." && name != "..") removeTree(path + "\\" + name);
        }
        SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(widePath.c_str());
        return;
    }
    SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(widePath.c_str())) RemoveDirectoryW(widePath.c_str());
}

std::string programFolder() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string path = toUtf8(std::wstring_view(self, length));
    return path.substr(0, path.find_last_of('\\'));
}

std::string pathThroughDriveZ(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string mountedTmpfs(const char* variable, std::string& why) {
    const char* mountPoint = std::getenv(variable);
    if (mountPoint == nullptr) {
        why = std::string(variable) + " is not set: run this test through ctest";
        return {};
    }
    const std::string folder = pathThroughDriveZ(mountPoint);
    if (!fileExists(folder + "\\.mounted")) {
        why = "no tmpfs is mounted at " + std::string(mountPoint) + " (mounting it needs root)";
        return {};
    }
    return folder;
}
