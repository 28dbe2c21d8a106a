#include "uninstallentry.h"

#include <algorithm>

#include "common/text.h"

namespace {

constexpr const wchar_t* kUninstallKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::wstring wide(const std::string& text) { return toUtf16(text).value_or(std::wstring()); }

class OpenKey {
public:
    explicit OpenKey(REGSAM access) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool setValue(HKEY key, const wchar_t* name, const RawValue& value) {
    return RegSetValueExW(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                          static_cast<DWORD>(value.bytes.size())) == ERROR_SUCCESS;
}

void deleteEntry(HKEY uninstall, const std::string& name) { RegDeleteTreeW(uninstall, wide(name).c_str()); }

}  // namespace

std::string utf16Bytes(const std::string& utf8, bool terminated) {
    std::wstring text = wide(utf8);
    if (terminated) text += L'\0';
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

RawValue stringValue(const std::string& utf8) { return RawValue{REG_SZ, utf16Bytes(utf8)}; }

ScopedUninstallEntry::ScopedUninstallEntry(const std::string& name,
                                           const std::optional<RawValue>& displayName,
                                           const std::optional<RawValue>& installLocation)
    : name_(name) {
    const OpenKey uninstall(KEY_ALL_ACCESS);
    HKEY entry = nullptr;
    if (uninstall.get() == nullptr ||
        RegCreateKeyExW(uninstall.get(), wide(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    created_ = (!displayName || setValue(entry, L"DisplayName", *displayName)) &&
               (!installLocation || setValue(entry, L"InstallLocation", *installLocation));
    RegCloseKey(entry);
}

ScopedUninstallEntry::~ScopedUninstallEntry() {
    const OpenKey uninstall(KEY_ALL_ACCESS);
    if (uninstall.get() != nullptr) deleteEntry(uninstall.get(), name_);
}

std::vector<std::string> uninstallEntryNames() {
    std::vector<std::string> names;
    const OpenKey uninstall(KEY_READ);
    if (uninstall.get() == nullptr) return names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            return names;
        }
        names.push_back(toUtf8(std::wstring_view(name, length)));
    }
}

std::size_t enumerationPosition(const std::string& name) {
    const std::vector<std::string> names = uninstallEntryNames();
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::vector<std::string> productEntryNames() {
    std::vector<std::string> found;
    const std::wstring marker = L"ZEK Firmware Update Tool";
    for (const std::string& name : uninstallEntryNames()) {
        const std::wstring entryPath = std::wstring(kUninstallKey) + L"\\" + wide(name);
        std::vector<wchar_t> value(1 << 16);
        DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegGetValueW(HKEY_LOCAL_MACHINE, entryPath.c_str(), L"DisplayName", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr, value.data(), &size) == ERROR_SUCCESS &&
            std::wstring_view(value.data()).find(marker) != std::wstring_view::npos) {
            found.push_back(name);
        }
    }
    return found;
}

void removeEntriesStartingWith(const std::string& prefix) {
    const OpenKey uninstall(KEY_ALL_ACCESS);
    if (uninstall.get() == nullptr) return;
    for (const std::string& name : uninstallEntryNames()) {
        if (name.starts_with(prefix)) deleteEntry(uninstall.get(), name);
    }
}
