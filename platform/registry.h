#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "platform/unique.h"

// Thin wrappers of advapi32's registry calls, which are loaded from the
// system folder. Names are UTF-8; an error's code is the registry's result.

// RegCloseKey; false when it failed.
bool closeRegistryKey(HKEY key);

// Owns an open registry key and closes it when it goes out of scope.
using RegistryKey = Unique<HKEY, &closeRegistryKey>;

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
