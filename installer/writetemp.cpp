#define _CRT_RAND_S
#include "installer/writetemp.h"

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

Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes,
                              TempFileClaim& claim) {
    return writeTempWith(pattern, bytes, randomNumber, claim);
}

Result<std::string> writeTemp(std::string_view pattern, std::span<const unsigned char> bytes) {
    TempFileClaim claim;
    return writeTempWith(pattern, bytes, randomNumber, claim);
}

Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber) {
    TempFileClaim claim;
    return writeTempWith(pattern, bytes, nextNumber, claim);
}

Result<std::string> writeTempWith(std::string_view pattern, std::span<const unsigned char> bytes,
                                  const NumberSource& nextNumber, TempFileClaim& claim) {
    claim.created = false;
    if (pattern.find_first_of("\\/") != std::string_view::npos) {
        return {{}, operationError("createtemp", std::string(pattern), "pattern contains path separator")};
    }
    auto folder = temporaryFolder();
    if (folder.error) return {{}, std::move(folder.error)};

    const std::size_t star = pattern.rfind('*');
    const std::string_view prefix = pattern.substr(0, star);
    const std::string_view suffix =
        star == std::string_view::npos ? std::string_view() : pattern.substr(star + 1);

    std::string path;
    UniqueHandle file;
    for (int attempt = 0; attempt < kAttempts && !file.valid(); ++attempt) {
        path = tempName(folder.value, std::string(prefix) + std::to_string(nextNumber()) + std::string(suffix));
        claim.path = windowsPath(path).value_or(std::wstring());
        auto created = createNewFile(path);
        // Nothing between the creation and this mark may throw.
        claim.created = created.value.valid();
        if (created.error && !nameExists(created.error->code)) return {{}, std::move(created.error)};
        file = std::move(created.value);
    }
    if (!file.valid()) {
        const std::string tried = tempName(folder.value, std::string(prefix) + "*" + std::string(suffix));
        return {{}, operationError("createtemp", tried, "file already exists", ERROR_FILE_EXISTS)};
    }

    if (auto failed = writeAll(file.get(), bytes, path)) {
        file.reset();
        // Left to the claim's owner when the deletion fails.
        if (deleteFileW(claim.path.c_str()) == 0) claim.created = false;
        return {{}, std::move(failed)};
    }
    file.reset();
    return {std::move(path), std::nullopt};
}
