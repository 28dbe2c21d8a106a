#include "support/restartdeletions.h"

#include <windows.h>

#include <vector>

#include "common/text.h"
#include "platform/registry.h"

namespace {

constexpr const wchar_t* kSessionManager = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr const wchar_t* kPending = L"PendingFileRenameOperations";

std::vector<std::wstring> pendingOperations() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending, RRF_RT_REG_MULTI_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPending, RRF_RT_REG_MULTI_SZ, nullptr, data.data(),
                     &size) != ERROR_SUCCESS) {
        return {};
    }
    data.resize(size / sizeof(wchar_t));
    // Strings one after the other, each with its NUL; an empty target is an
    // empty string. The list ends with one more NUL.
    std::vector<std::wstring> strings;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = data.find(L'\0', at);
        if (end == std::wstring::npos) break;
        strings.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    if (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1) strings.pop_back();
    return strings;
}

std::wstring ntPath(const std::string& path) { return L"\\??\\" + toUtf16(path).value_or(L""); }

// Whether the pair at `index` (a source and an empty target) deletes `source`.
bool deletes(const std::vector<std::wstring>& operations, std::size_t index, const std::wstring& source) {
    return lstrcmpiW(operations[index].c_str(), source.c_str()) == 0 && operations[index + 1].empty();
}

}  // namespace

std::vector<std::string> deletionsAtRestart() {
    const std::vector<std::wstring> operations = pendingOperations();
    std::vector<std::string> paths;
    for (std::size_t i = 0; i + 1 < operations.size(); i += 2) {
        const std::wstring& source = operations[i];
        if (!operations[i + 1].empty()) continue;
        paths.push_back(toUtf8(source.rfind(L"\\??\\", 0) == 0 ? source.substr(4) : source));
    }
    return paths;
}

bool deletedAtRestart(const std::string& path) {
    const std::vector<std::wstring> operations = pendingOperations();
    const std::wstring source = ntPath(path);
    for (std::size_t i = 0; i + 1 < operations.size(); i += 2) {
        if (deletes(operations, i, source)) return true;
    }
    return false;
}

void forgetDeletionAtRestart(const std::string& path) {
    const std::vector<std::wstring> operations = pendingOperations();
    const std::wstring source = ntPath(path);
    std::wstring kept;
    for (std::size_t i = 0; i + 1 < operations.size(); i += 2) {
        if (deletes(operations, i, source)) continue;
        kept += operations[i] + L'\0' + operations[i + 1] + L'\0';
    }
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return;
    if (kept.empty()) {
        RegDeleteValueW(key.get(), kPending);
    } else {
        kept += L'\0';
        RegSetValueExW(key.get(), kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                       static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
}
