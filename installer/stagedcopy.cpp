#include "installer/stagedcopy.h"

#include <windows.h>

#include <algorithm>

#include "platform/files.h"

namespace {

constexpr std::uint32_t kFirstPauseMs = 50;
constexpr std::uint32_t kLongestRetryMs = 2000;

bool heldByAnother(std::uint32_t code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED; }
bool openWithoutSharing(std::uint32_t code) { return code == ERROR_SHARING_VIOLATION; }

// Makes `attempt`, which gives a system error code, until it gives one that
// `held` does not take for another program's hold, for about two seconds in
// growing pauses; gives the last code. Allocates nothing.
template <typename Attempt, typename Held>
std::uint32_t retryWhileHeld(const Attempt& attempt, const Held& held) {
    std::uint32_t pause = kFirstPauseMs;
    for (std::uint32_t waited = 0; waited < kLongestRetryMs; waited += pause, pause *= 2) {
        const std::uint32_t code = attempt();
        if (!held(code)) return code;
        pauseFor(std::min(pause, kLongestRetryMs - waited));
    }
    return attempt();
}

}  // namespace

Result<UniqueHandle> holdStagedCopy(const std::string& path, std::span<const unsigned char> expected) {
    // A virus scanner may have opened the just written copy for a moment.
    Result<UniqueHandle> held;
    retryWhileHeld(
        [&] {
            held = openReadOnlyLocked(path);
            return held.error ? held.error->code : 0;
        },
        openWithoutSharing);
    if (held.error) return held;
    auto same = hasContents(held.value.get(), expected, path);
    if (same.error) return {{}, std::move(same.error)};
    if (!same.value) {
        return {{}, operationError("verify", path, "the file differs from the embedded installer")};
    }
    return held;
}

void deleteStagedCopy(const wchar_t* path) {
    if (!heldByAnother(retryWhileHeld([path] { return deleteFileW(path); }, heldByAnother))) return;
    // Its name goes at once where the holder lets others delete it.
    if (deleteFileAtOnceW(path) != 0) static_cast<void>(deleteFileAtRestart(path));
}
