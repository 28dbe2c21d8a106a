#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A registry value exactly as stored: its type and data bytes.
struct RawValue {
    DWORD type = REG_SZ;
    std::string bytes;
};

// The UTF-16 bytes of a UTF-8 text, with a terminating NUL unless told not to.
std::string utf16Bytes(const std::string& utf8, bool terminated = true);
RawValue stringValue(const std::string& utf8);

// An entry under the real 32-bit uninstall key of HKEY_LOCAL_MACHINE, removed
// with all it holds when the object goes out of scope. A value left out is
// not written.
class ScopedUninstallEntry {
public:
    ScopedUninstallEntry(const std::string& name, const std::optional<RawValue>& displayName,
                         const std::optional<RawValue>& installLocation);
    ScopedUninstallEntry(const ScopedUninstallEntry&) = delete;
    ScopedUninstallEntry& operator=(const ScopedUninstallEntry&) = delete;
    ~ScopedUninstallEntry();

    const std::string& name() const { return name_; }
    bool created() const { return created_; }

private:
    std::string name_;
    bool created_ = false;
};

// The names under the uninstall key in the registry's enumeration order.
std::vector<std::string> uninstallEntryNames();

// Where `name` comes in the enumeration; the count of names when absent.
std::size_t enumerationPosition(const std::string& name);

// The entries whose "DisplayName" holds "ZEK Firmware Update Tool".
std::vector<std::string> productEntryNames();

// Removes every entry whose name begins with `prefix`.
void removeEntriesStartingWith(const std::string& prefix);
