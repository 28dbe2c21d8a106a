#include "platform/registry.h"

#include "common/growingbuffer.h"
#include "common/text.h"
#include "platform/systemlibrary.h"
#include "platform/systemtext.h"

namespace {

// Most names fit; longer ones are read again with more room, up to the
// longest name the registry can count (32767 UTF-16 units and its NUL).
constexpr DWORD kNameRoom = 64;
constexpr DWORD kMaxNameRoom = 32768;
constexpr DWORD kValueRoom = 512;
// Far more than any string value that the program reads can sensibly hold.
constexpr std::size_t kMaxValueRoom = 64 << 20;

// Loaded once and kept for the life of the process, so that no key can
// outlive the library that closes it.
struct RegistryCalls {
    SystemLibrary advapi32{L"advapi32.dll"};
    decltype(&::RegOpenKeyExW) openKey = advapi32.function<decltype(&::RegOpenKeyExW)>("RegOpenKeyExW");
    decltype(&::RegEnumKeyExW) enumKey = advapi32.function<decltype(&::RegEnumKeyExW)>("RegEnumKeyExW");
    decltype(&::RegQueryValueExW) queryValue = advapi32.function<decltype(&::RegQueryValueExW)>("RegQueryValueExW");
    decltype(&::RegCloseKey) closeKey = advapi32.function<decltype(&::RegCloseKey)>("RegCloseKey");

    bool loaded() const {
        return openKey != nullptr && enumKey != nullptr && queryValue != nullptr && closeKey != nullptr;
    }
};

const RegistryCalls& registryCalls() {
    static const RegistryCalls calls;
    return calls;
}

}  // namespace

bool closeRegistryKey(HKEY key) {
    const RegistryCalls& calls = registryCalls();
    return calls.closeKey != nullptr && calls.closeKey(key) == ERROR_SUCCESS;
}

Result<RegistryKey> openKeyForReading(HKEY parent, const std::string& path) {
    const RegistryCalls& calls = registryCalls();
    if (!calls.loaded()) return {{}, systemError("open", path, ERROR_PROC_NOT_FOUND)};
    const auto widePath = toUtf16(path);
    if (!widePath) return {{}, systemError("open", path, ERROR_INVALID_NAME)};
    HKEY key = nullptr;
    const LSTATUS status = calls.openKey(parent, widePath->c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return {{}, systemError("open", path, status)};
    return {RegistryKey(key), std::nullopt};
}

Result<std::string> subkeyName(HKEY key, DWORD index) {
    const RegistryCalls& calls = registryCalls();
    const std::string where = "subkey " + std::to_string(index);
    if (!calls.loaded()) return {{}, systemError("enumerate", where, ERROR_PROC_NOT_FOUND)};
    const auto name = fillGrowing<wchar_t>(kNameRoom, kMaxNameRoom, [&](wchar_t* units, std::size_t room) {
        DWORD length = static_cast<DWORD>(room);
        const LSTATUS status = calls.enumKey(key, index, units, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS) return filled(length);
        // The call does not say how long the name is.
        return status == ERROR_MORE_DATA ? tooSmall(0, status) : failedWith(status);
    });
    if (!name.ok()) return {{}, systemError("enumerate", where, name.failure)};
    return {toUtf8(std::wstring_view(name.units.data(), name.units.size())), std::nullopt};
}

Result<RegistryValue> queryValue(HKEY key, const std::string& name) {
    const RegistryCalls& calls = registryCalls();
    if (!calls.loaded()) return {{}, systemError("query", name, ERROR_PROC_NOT_FOUND)};
    const auto wideName = toUtf16(name);
    if (!wideName) return {{}, systemError("query", name, ERROR_INVALID_NAME)};
    RegistryValue value;
    // `size` tells the room the data needs when it does not fit; the value
    // may still grow before the next read.
    auto data = fillGrowing<unsigned char>(kValueRoom, kMaxValueRoom, [&](unsigned char* bytes, std::size_t room) {
        DWORD size = static_cast<DWORD>(room);
        const LSTATUS status = calls.queryValue(key, wideName->c_str(), nullptr, &value.type, bytes, &size);
        if (status == ERROR_SUCCESS) return filled(size);
        return status == ERROR_MORE_DATA ? tooSmall(size, status) : failedWith(status);
    });
    if (!data.ok()) return {{}, systemError("query", name, data.failure)};
    value.data = std::move(data.units);
    return {std::move(value), std::nullopt};
}
