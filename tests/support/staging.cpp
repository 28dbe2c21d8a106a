#include "support/staging.h"

#include "platform/files.h"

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
    auto folder = temporaryFolder();
    if (folder.error) return folder;
    return writeTempWith(folder.value, pattern, bytes, nextNumber, claim);
}
