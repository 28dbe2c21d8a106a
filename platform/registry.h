#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/error.h"

// Thin wrappers of advapi32's registry calls, which are loaded from the
// system folder. Names are UTF-8; an error's code is the registry's result.

// Owns an open registry key and closes it when it goes out of scope.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& other) noexcept {
        if (this != &other) {
            reset();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    ~RegistryKey() { reset(); }

    HKEY get() const { return key_; }
    void reset();

private:
    HKEY key_ = nullptr;
};

// A value as stored: its type and all of its data bytes.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<unsigned char> data;
};

// RegOpenKeyExW with KEY_READ and no 32/64-bit view flag.
Result<RegistryKey> openKeyForReading(HKEY parent, const std::string& path);

// The name of the subkey at `index` (RegEnumKeyExW), read in full. Past the
// last subkey the error's code is ERROR_NO_MORE_ITEMS.
Result<std::string> subkeyName(HKEY key, DWORD index);

// The value's type and data (RegQueryValueExW), read in full.
Result<RegistryValue> queryValue(HKEY key, const std::string& name);
