#include "installer/runinner.h"

#include <charconv>

#include "common/text.h"
#include "platform/process.h"

namespace {

constexpr const char* kSilentSwitches = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";

// As much of the installer's output as an error box shows within a screen of
// 1024 by 768 pixels: a box grows with every line, and long lines wrap into
// several. The end is kept, since that is where installers write their error.
constexpr std::size_t kShownOutputLines = 40;
constexpr std::size_t kShownOutputCharacters = 1200;

}  // namespace

std::string exitStatusText(std::uint32_t exitCode) {
    if (exitCode < 65536) return "exit status " + std::to_string(exitCode);
    // Not the C library's formatting, which would bring a whole printf into the program.
    char hex[8];
    char* end = std::to_chars(hex, hex + sizeof(hex), exitCode, 16).ptr;
    return "exit status 0x" + std::string(hex, end);
}

std::string innerCommandLine(const std::string& path) {
    return "\"" + path + "\" " + kSilentSwitches;
}

Status runInner(const std::string& path) {
    auto ran = runCapturingOutput(path, innerCommandLine(path));
    Error reason;
    std::string output;
    if (ran.error) {
        reason = std::move(*ran.error);
    } else if (ran.value.exitCode != 0) {
        reason = makeError(exitStatusText(ran.value.exitCode), ran.value.exitCode);
        output = std::move(ran.value.output);
    } else {
        return std::nullopt;
    }
    std::string text =
        reason.text + "\n\n" + keepEnd(trimSpace(output), kShownOutputLines, kShownOutputCharacters);
    return wrapError(std::move(text), std::move(reason));
}
