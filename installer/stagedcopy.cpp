#include "installer/stagedcopy.h"

#include <windows.h>

#include <algorithm>

#include "platform/files.h"

namespace {

constexpr std::uint32_t kFirstPauseMs = 50;
constexpr std::uint32_t kLongestRetryMs = 2000;

bool heldByAnother(std::uint32_t code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED; }

}  // namespace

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

void deleteStagedCopy(const wchar_t* path) {
    std::uint32_t pause = kFirstPauseMs;
    for (std::uint32_t waited = 0; waited < kLongestRetryMs; waited += pause, pause *= 2) {
        if (!heldByAnother(deleteFileW(path))) return;
        pauseFor(std::min(pause, kLongestRetryMs - waited));
    }
    if (heldByAnother(deleteFileW(path))) deleteFileAtRestart(path);
}
