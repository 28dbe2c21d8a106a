#define _CRT_RAND_S  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): asks stdlib.h for rand_s
#include "installer/freshname.h"

#include <stdlib.h>
#include <windows.h>

#include "platform/files.h"

namespace {

constexpr int kAttempts = 10000;

bool nameExists(std::uint32_t code) {
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS || code == ERROR_DIR_NOT_EMPTY;
}

}  // namespace

std::uint32_t randomNumber() {
    unsigned int value = 0;
    rand_s(&value);
    return value;
}

std::string tempName(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += name;
    return path;
}

Result<std::string> createFreshlyNamed(const std::string& folder, std::string_view prefix, std::string_view suffix,
                                       const NumberSource& nextNumber, TempFileClaim& claim,
                                       const std::function<Status(const std::string& path)>& create) {
    claim.created = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string path = tempName(folder, std::string(prefix) + std::to_string(nextNumber()) + std::string(suffix));
        claim.path = windowsPath(path).value_or(std::wstring());
        Status failed = create(path);
        // Nothing between the creation and this mark may throw.
        claim.created = !failed;
        if (!failed) return {std::move(path), std::nullopt};
        if (!nameExists(failed->code)) return {{}, std::move(failed)};
    }
    const std::string tried = tempName(folder, std::string(prefix) + "*" + std::string(suffix));
    return {{}, operationError("createtemp", tried, "file already exists", ERROR_FILE_EXISTS)};
}
