#include "installer/stagedcopy.h"

#include "platform/files.h"

Result<UniqueHandle> holdStagedCopy(const std::string& path, std::span<const unsigned char> expected) {
    auto held = openReadOnlyLocked(path);
    if (held.error) return held;
    auto same = hasContents(held.value.get(), expected, path);
    if (same.error) return {{}, std::move(same.error)};
    if (!same.value) {
        return {{}, operationError("verify", path, "the file differs from the embedded installer")};
    }
    return held;
}
