#include "installer/writetemp.h"

#include "platform/files.h"

Result<std::string> writeTemp(const std::string& folder, std::string_view pattern,
                              std::span<const unsigned char> bytes, TempFileClaim& claim) {
    return writeTempWith(folder, pattern, bytes, randomNumber, claim);
}

Result<std::string> writeTempWith(const std::string& folder, std::string_view pattern,
                                  std::span<const unsigned char> bytes, const NumberSource& nextNumber,
                                  TempFileClaim& claim) {
    claim.created = false;
    if (pattern.find_first_of("\\/") != std::string_view::npos) {
        return {{}, operationError("createtemp", std::string(pattern), "pattern contains path separator")};
    }
    const std::size_t star = pattern.rfind('*');
    const std::string_view prefix = pattern.substr(0, star);
    const std::string_view suffix =
        star == std::string_view::npos ? std::string_view() : pattern.substr(star + 1);

    UniqueHandle file;
    auto created = createFreshlyNamed(folder, prefix, suffix, nextNumber, claim, [&file](const std::string& path) {
        auto opened = createNewFile(path);
        file = std::move(opened.value);
        return std::move(opened.error);
    });
    if (created.error) return created;

    if (auto failed = writeAll(file.get(), bytes, created.value)) {
        file.reset();
        // Left to the claim's owner when the deletion fails.
        if (deleteFileW(claim.path.c_str()) == 0) claim.created = false;
        return {{}, std::move(failed)};
    }
    file.reset();
    return created;
}
