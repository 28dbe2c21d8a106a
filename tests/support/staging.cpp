#include "support/staging.h"

#include <windows.h>

#include "common/text.h"

namespace {

// The user's temporary folder as Windows gives it (TMP, else TEMP), without
// its trailing backslash unless it is a drive root.
std::string userTemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return {};
    std::string path = toUtf8(std::wstring_view(folder, length));
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes) {
    return writeTempWith(pattern, bytes, randomNumber);
}

Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber) {
    TempFileClaim claim;
    return writeTempWith(pattern, bytes, nextNumber, claim);
}

Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber, TempFileClaim& claim) {
    return writeTempWith(userTemporaryFolder(), pattern, bytes, nextNumber, claim);
}
