#include "installfolder/installdir.h"

#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/text.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

// The uninstall entries of 32-bit programs on 64-bit Windows.
constexpr std::string_view kUninstallKey = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kProductMarker = "ZEK Firmware Update Tool";
constexpr std::string_view kFixedFolder = "C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2";

// A string value as text, up to its first NUL. Values that are missing,
// unreadable or of another type are empty; an odd last data byte is no part
// of the text.
struct StringValue {
    std::string text;
    bool expandable = false;  // REG_EXPAND_SZ: it may name environment variables
};

StringValue stringValue(HKEY key, const std::string& name) {
    const auto value = queryValue(key, name);
    if (value.error || (value.value.type != REG_SZ && value.value.type != REG_EXPAND_SZ)) return {};
    const std::vector<unsigned char>& data = value.value.data;
    std::wstring text;
    text.reserve(data.size() / 2);
    for (std::size_t at = 0; at + 1 < data.size(); at += 2) {
        const wchar_t unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
        if (unit == L'\0') break;
        text += unit;
    }
    return {toUtf8(text), value.value.type == REG_EXPAND_SZ};
}

// The install location with its environment references expanded; one that
// cannot be expanded is empty.
std::string installLocation(const StringValue& value) {
    if (!value.expandable) return value.text;
    auto expanded = expandSystemEnvironmentStrings(value.text);
    return expanded.error ? std::string() : std::move(expanded.value);
}

// The names of all subkeys in the registry's order. An enumeration error
// ends the list at the names read so far.
std::vector<std::string> subkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        auto name = subkeyName(key, index);
        if (name.error) return names;
        names.push_back(std::move(name.value));
    }
}

// A drive's root keeps its backslash: "C:" would name that drive's current
// folder, "\\?\C:" the volume itself, not its root.
std::string withoutTrailingBackslashes(std::string path) {
    const bool hadBackslash = !path.empty() && path.back() == '\\';
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (hadBackslash && !path.empty() && volumeName(path) == path && !namesItsRootWithoutSeparator(path)) {
        path += '\\';
    }
    return path;
}

}  // namespace

std::string registryLookup() {
    const auto uninstall = openKeyForReading(HKEY_LOCAL_MACHINE, std::string(kUninstallKey));
    if (uninstall.error) return {};
    for (const std::string& name : subkeyNames(uninstall.value.get())) {
        std::string location;
        {
            const auto entry = openKeyForReading(uninstall.value.get(), name);
            if (entry.error) continue;
            // Most entries are other programs': their location is not read,
            // which saves a registry call for each of them.
            if (stringValue(entry.value.get(), "DisplayName").text.find(kProductMarker) == std::string::npos) continue;
            location = installLocation(stringValue(entry.value.get(), "InstallLocation"));
        }
        if (location.empty()) continue;
        std::string folder = withoutTrailingBackslashes(std::move(location));
        // A location of only backslashes ends the search with no folder.
        if (folder.empty()) return {};
        // Relative to the setup's current folder, which is the user's to
        // choose: nothing is ever written or started there.
        if (!isAbsolutePath(folder)) continue;
        return folder;
    }
    return {};
}

std::string findInstallDir() {
    std::string folder = registryLookup();
    if (!folder.empty()) return folder;
    if (pathExists(joinPath(kFixedFolder, updaterName))) return std::string(kFixedFolder);
    return {};
}
